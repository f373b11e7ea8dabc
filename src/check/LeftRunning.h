#pragma once

#include "platform/SystemServices.h"

#include <string>
#include <vector>

namespace tambrix {

// Once a check is over: the lines that name each process of the checked program that still runs, the
// started process first ("tambrix: left PROGRAM running as process N"), then those it started, also those
// that left its session, by ascending pid. `program` is the checked program's path in UTF-8. None when
// nothing of it runs (or the machine cannot tell).
std::vector<std::string> LeftRunningLines(platform::SystemServices& services, const std::string& program);

} // namespace tambrix
