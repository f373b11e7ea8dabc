#pragma once

#include "platform/IntlSection.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tambrix::platform::kit {

// The most bytes that a profile file (TAMBRIX.INI, WIN.INI) may hold: tens of megabytes are far beyond any
// settings file, and a larger one is left alone.
inline constexpr std::size_t kLargestProfileFile = std::size_t{64} << 20;

// Reading a Windows-style profile file (INI) by its path, with the rules of ProfileDocument. Only a regular
// file of at most kLargestProfileFile bytes is read, opened without waiting (ReadRegularFile); anything else
// (missing, unreadable, a directory, a FIFO, a device, larger) reads as empty.

// Every key of `section`; nullopt when the file cannot be read or has no such section.
std::optional<IntlSection> ReadProfileSection(const std::string& file, const std::string& section);

} // namespace tambrix::platform::kit
