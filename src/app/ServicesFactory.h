#pragma once

#include "base/TextError.h"
#include "platform/SystemServices.h"

#include <memory>
#include <optional>
#include <string>

namespace tambrix::app {

// The back end that was asked for cannot be made: a world file that cannot be loaded. The text says which
// file and why.
class ServicesUnavailable : public TextError {
public:
    using TextError::TextError;
};

// The back end the command line asks for: the simulated machine of a world file, or this machine.
// Throws ServicesUnavailable for a world file that cannot be loaded.
std::unique_ptr<platform::SystemServices> MakeServices(const std::optional<std::string>& worldFile);

} // namespace tambrix::app
