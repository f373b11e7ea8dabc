#pragma once

#include <string>
#include <string_view>

namespace tambrix::platform::linuxos {

// The value of PRETTY_NAME in the text of an os-release file: unquoted, or within double quotes (with the
// backslash escapes of a shell's double quotes) or single quotes; empty when the text has none. A later
// assignment wins, as a shell sourcing the file would have it.
std::string PrettyNameOf(std::string_view osRelease);

// PRETTY_NAME of this system: etc/os-release under `fileSystemRoot`, or usr/lib/os-release where that one
// cannot be read; empty when neither names it.
std::string SystemPrettyName(const std::string& fileSystemRoot);

} // namespace tambrix::platform::linuxos
