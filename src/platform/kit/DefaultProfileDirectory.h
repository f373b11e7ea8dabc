#pragma once

#include <string>

namespace tambrix::platform::kit {

// Where the settings files live on the machine the program runs on, for its own back end and for a simulated
// machine: on Linux $XDG_CONFIG_HOME/tambrix, or ~/.config/tambrix when that is not set; on Windows
// %APPDATA%\Tambrix (the environment variable, else the user's roaming application data folder). The
// directory is made only when a file is first written into it. The machine's back end defines it.
std::string DefaultProfileDirectory();

} // namespace tambrix::platform::kit
