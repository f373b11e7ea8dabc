#pragma once

#include "platform/simulated/World.h"

#include <stdexcept>
#include <string>

namespace tambrix::platform::simulated {

// A world file that cannot be read or does not describe a world; the text names the file and the field.
class WorldFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads a world file (UTF-8 JSON; texts are converted to Windows-1252). Every field is optional; fields
// this version does not know are ignored. Throws WorldFileError.
World LoadWorldFile(const std::string& path);

// The same, from the file's text; `name` is the file name used in error texts.
World ParseWorld(const std::string& json, const std::string& name);

} // namespace tambrix::platform::simulated
