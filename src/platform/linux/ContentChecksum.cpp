/*
 * Folds the bytes into one running 64-bit value, in the machine's byte order.
 */
#include "platform/linux/ContentChecksum.h"

#include <cstring>

namespace tambrix::platform::linuxos::detail {

std::uint64_t contentChecksum(std::string_view bytes) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    // Seeding with the length separates inputs whose zero-padded tails are equal.
    std::uint64_t value = 0x243F6A8885A308D3ULL ^ bytes.size();
    auto mix = [&](std::uint64_t word) {
        value = (value ^ word) * multiplier;
        // Multiplication carries changes only upwards; this brings them back down.
        value ^= value >> 32;
    };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    // Zero to seven bytes remain: 11 leave 3.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    return value;
}

} // namespace tambrix::platform::linuxos::detail
