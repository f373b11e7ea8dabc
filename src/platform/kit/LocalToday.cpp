#include "platform/kit/LocalToday.h"

#include <ctime>

namespace tambrix::platform::kit {

CalendarDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace tambrix::platform::kit
