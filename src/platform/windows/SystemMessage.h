#pragma once

#include <string>
#include <string_view>

namespace tambrix::platform::windows {

// The system's text for the error code `error` (GetLastError()), in UTF-8, without the line break that
// ends it. A "%1" in it stands for the file the failed call was about and is replaced by `subject`; other
// inserts stay as they are. A code without a text gives "Error " and the code's number.
std::string SystemMessage(unsigned long error, std::string_view subject = {});

} // namespace tambrix::platform::windows
