#pragma once

#include <string>

namespace tambrix::platform {

// Where the settings files live: $XDG_CONFIG_HOME/tambrix, or ~/.config/tambrix when it is not set.
// The directory is made only when a file is first written into it.
std::string DefaultProfileDirectory();

} // namespace tambrix::platform
