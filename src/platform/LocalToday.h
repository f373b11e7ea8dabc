#pragma once

namespace tambrix::platform {

// Today's date in local time.
void LocalToday(int& year, int& month, int& day);

} // namespace tambrix::platform
