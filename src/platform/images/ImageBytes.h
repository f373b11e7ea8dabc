#pragma once

#include <cstdint>
#include <span>

// Bounded little-endian reads from an executable image, shared by the readers of its headers and resources.
namespace tambrix::platform::images {

// Where the DOS header that every MZ file starts with keeps e_lfanew, the offset of the new-style header.
inline constexpr std::uint64_t kNewHeaderOffsetField = 0x3C;

// True when `length` bytes from `at` lie inside `data`; written so that no sum can overflow.
inline bool holds(std::span<const std::uint8_t> data, std::uint64_t at, std::uint64_t length) {
    return at <= data.size() && length <= data.size() - at;
}

// The 16-bit value at `at`. Callers check holds() first.
inline std::uint16_t word(std::span<const std::uint8_t> data, std::uint64_t at) {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

// The 32-bit value at `at`. Callers check holds() first.
inline std::uint32_t dword(std::span<const std::uint8_t> data, std::uint64_t at) {
    return static_cast<std::uint32_t>(word(data, at)) |
           (static_cast<std::uint32_t>(word(data, at + 2)) << 16);
}

} // namespace tambrix::platform::images
