#pragma once

#include <string>

namespace tambrix::platform::windows {

// The program that the command prompt would run for `name`: a name with a path separator or a drive, or
// one that is an existing file, is taken as it stands; otherwise the file that SearchPathW finds for it
// (the extension ".exe" added when it has none). When none is found the name is returned unchanged, so
// that the check reports it as missing.
std::string ProgramOnPath(const std::string& name);

} // namespace tambrix::platform::windows
