#pragma once

#include <optional>
#include <string>

namespace tambrix::platform::linuxos {

// The program a shell would run for `name`. A name with a slash (and the empty name) is taken as it stands.
// A bare name is looked up in the folders of $PATH only, never in the current folder, so that a program
// that another user left in a shared folder such as /tmp is not run in place of the system's: the first
// executable regular file of that name in an absolute folder of $PATH. Empty and relative entries (which
// a shell would take from the current folder) are skipped; with PATH unset, the system's default path
// (confstr(_CS_PATH)) is searched, with PATH set but empty nothing is. nullopt when no folder has it.
std::optional<std::string> ProgramOnPath(const std::string& name);

} // namespace tambrix::platform::linuxos
