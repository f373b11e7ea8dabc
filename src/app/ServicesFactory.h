#pragma once

#include "platform/SystemServices.h"

#include <memory>
#include <optional>
#include <string>

namespace tambrix::app {

// The back end the command line asks for: the simulated machine of a world file, or this machine.
// Throws WorldFileError for a world file that cannot be loaded.
std::unique_ptr<platform::SystemServices> MakeServices(const std::optional<std::string>& worldFile);

} // namespace tambrix::app
