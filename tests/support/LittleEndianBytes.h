#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tambrix::testing {

// Writes `value` as two little-endian bytes at `at`; `data` must already hold them.
inline void putWord(std::vector<std::uint8_t>& data, std::size_t at, std::uint16_t value) {
    data[at] = static_cast<std::uint8_t>(value);
    data[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes `value` as four little-endian bytes at `at`; `data` must already hold them.
inline void putDword(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value) {
    putWord(data, at, static_cast<std::uint16_t>(value));
    putWord(data, at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace tambrix::testing
