// The cache of file digests as a later process reads it: any bytes are either a cache of this format,
// which writes back to the very same bytes, or nothing.
#include "FuzzSupport.h"

#include "platform/linux/ContentChecksum.h"
#include "platform/linux/DigestCache.h"

#include <cstddef>
#include <cstdlib>

using tambrix::platform::linuxos::DigestCache;
using tambrix::platform::linuxos::detail::contentChecksum;

namespace {

void parseAndCompare(const std::string& bytes) {
    const auto entries = DigestCache::parse(bytes);
    if (entries && DigestCache::serialize(*entries) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(tambrix::fuzz::text(data, size));
    parseAndCompare(bytes);
    // The same with a header that fits the size and a check value made right, so that mutations reach the
    // entries.
    constexpr std::size_t entrySize = 5 * 8 + 32 + 16;
    if (bytes.size() >= 24) {
        const std::size_t count = (bytes.size() - 24) / entrySize;
        bytes.resize(24 + count * entrySize);
        bytes.replace(0, 12, std::string("TBXDIGST\1\0\0\0", 12));
        for (int index = 0; index < 4; ++index)
            bytes[20 + index] = static_cast<char>((count >> (8 * index)) & 0xff);
        const std::uint64_t checksum = contentChecksum(std::string_view(bytes).substr(20));
        for (int index = 0; index < 8; ++index)
            bytes[12 + index] = static_cast<char>((checksum >> (8 * index)) & 0xff);
        parseAndCompare(bytes);
    }
    return 0;
}
