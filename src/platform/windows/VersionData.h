#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// The version resource of the file at `path` in the 3.x layout: for a 16-bit NE image its resource as the
// image holds it (read from its bytes); for any other file what GetFileVersionInfoW gives, converted from
// its UTF-16 layout (ConvertPeVersionResource). Empty when the file has none or cannot be read.
std::vector<std::uint8_t> ReadVersionData(const std::string& path);

// The 3.x-layout version data in a GetFileVersionInfoW buffer: the buffer holds the resource as the image
// keeps it, followed by room that the system uses for its own conversions. A resource in the UTF-16 layout
// (the key "VS_VERSION_INFO" in UTF-16 after three words) is converted; one already in the 8-bit layout (the
// key in single bytes after two words) is taken as it is, up to its length. Empty for anything else.
std::vector<std::uint8_t> VersionDataFromInfoBuffer(std::span<const std::uint8_t> buffer);

} // namespace tambrix::platform::windows
