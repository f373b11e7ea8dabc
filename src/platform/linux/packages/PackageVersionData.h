#pragma once

#include "platform/PackageFacts.h"

#include <cstdint>
#include <vector>

namespace tambrix::platform::linuxos {

// The version resource that stands for an ELF file owned by a package, in the 16-bit Windows 3.x layout:
// no fixed file info, one string table 040904E4 with ProductName = package name and FileVersion =
// ProductVersion = package version, and the matching translation value. Always succeeds.
std::vector<std::uint8_t> MakePackageVersionData(const PackageFacts& facts);

} // namespace tambrix::platform::linuxos
