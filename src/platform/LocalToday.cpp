/*
 * Splits the current time into a local calendar date, correcting for tm's years since 1900 and
 * months from 0.
 */
#include "platform/LocalToday.h"

#include <ctime>

namespace tambrix::platform {

void LocalToday(int& year, int& month, int& day) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

} // namespace tambrix::platform
