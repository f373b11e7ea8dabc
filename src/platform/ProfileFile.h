#pragma once

#include "platform/IntlSection.h"

#include <optional>
#include <string>

namespace tambrix::platform {

// Reading a Windows-style profile file (INI) by its path, with the rules of ProfileDocument. A file that
// cannot be read reads as empty.

// The value of `key` in `section`, or `defaultValue` when absent; at most 254 bytes.
std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue);

// Every key of `section`; nullopt when the file cannot be read or has no such section.
std::optional<IntlSection> ReadProfileSection(const std::string& file, const std::string& section);

} // namespace tambrix::platform
