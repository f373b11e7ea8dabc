#pragma once

#include <cstdint>
#include <string_view>

namespace tambrix::platform::linuxos::detail {

// A 64-bit check value over the body of a cache file. Each step is a bijection of the running value, so a
// change in any single 8-byte word always changes the result; it reads a word at a time to keep loading
// fast.
std::uint64_t contentChecksum(std::string_view bytes);

} // namespace tambrix::platform::linuxos::detail
