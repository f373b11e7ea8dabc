#pragma once

#include <string>

namespace tambrix::platform::linuxos {

// The program a shell would run for `name`: a name with a slash, or one that is a file in the current
// directory, is taken as it stands; otherwise the first executable regular file of that name in the
// directories of $PATH (an empty entry meaning the current directory). When none is found the name is
// returned unchanged, so that the check reports it as missing.
std::string ProgramOnPath(const std::string& name);

} // namespace tambrix::platform::linuxos
