#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tambrix {

// Where a queried value lies inside the version data.
struct VersionValue {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Answers a sub-block query on version data in the 16-bit Windows 3.x layout, as the VER library does:
// "\" names the root block's value (the fixed file info), "\StringFileInfo\040904E4\FileVersion" a value
// three levels down. Block names match without letter case. An empty name in the path finds nothing.
// The data is treated as hostile: lengths are checked against the enclosing block and the data's end,
// and the value returned always lies inside the data. nullopt when the query finds nothing.
std::optional<VersionValue> VerQueryValue(std::span<const std::uint8_t> data, std::string_view subBlock);

} // namespace tambrix
