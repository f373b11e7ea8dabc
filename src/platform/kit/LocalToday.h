#pragma once

#include "base/CalendarDate.h"

namespace tambrix::platform::kit {

// Today's date in local time.
CalendarDate LocalToday();

} // namespace tambrix::platform::kit
