/*
 * Narrows a usage count after a range check, so none turns negative.
 */
#include "survey/ModuleRecord.h"

#include "base/RunTimeError.h"

namespace tambrix {

std::int16_t UsageField(unsigned usage) {
    if (usage > 32767)
        throw RangeError();
    return static_cast<std::int16_t>(usage);
}

} // namespace tambrix
