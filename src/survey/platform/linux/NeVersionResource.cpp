#include "survey/platform/linux/NeVersionResource.h"

#include "survey/platform/linux/ImageBytes.h"

#include <algorithm>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::uint64_t kNeHeaderSize = 0x40;
constexpr std::uint64_t kResourceTableField = 0x24;
// Every table offset in the NE header is a 16-bit offset from the header, and the resource table ends where
// the resident-name table begins, so the whole table lies within this reach of the header. It bounds the
// walk over type entries in a file that has no terminating type 0.
constexpr std::uint64_t kTableReach = 0x10000;
constexpr std::uint16_t kVersionType = 0x8010; // RT_VERSION with the bit that marks an integer type
constexpr std::uint64_t kTypeInfoSize = 8;     // type id, count, reserved dword
constexpr std::uint64_t kNameInfoSize = 12;    // offset, length, flags, id, handle, usage
constexpr std::uint16_t kMaxShift = 31;        // keeps `value << shift` inside 64 bits
constexpr std::uint64_t kRootHeaderSize = 4;   // the 3.x block's length and value-length words

} // namespace

std::vector<std::uint8_t> ReadNeVersionResource(std::span<const std::uint8_t> image) {
    if (!holds(image, 0, kNewHeaderOffsetField + 4) || image[0] != 'M' || image[1] != 'Z')
        return {};
    const std::uint64_t ne = dword(image, kNewHeaderOffsetField);
    if (!holds(image, ne, kNeHeaderSize) || image[ne] != 'N' || image[ne + 1] != 'E')
        return {};
    const std::uint64_t table = ne + word(image, ne + kResourceTableField);
    if (!holds(image, table, 2))
        return {};
    const std::uint16_t shift = word(image, table);
    if (shift > kMaxShift)
        return {};

    // Type entries follow the shift count, each with its name entries, until a type id of 0.
    std::uint64_t at = table + 2;
    while (at < ne + kTableReach && holds(image, at, 2)) {
        const std::uint16_t type = word(image, at);
        if (type == 0 || !holds(image, at, kTypeInfoSize))
            return {};
        const std::uint16_t count = word(image, at + 2);
        const std::uint64_t names = at + kTypeInfoSize;
        if (type != kVersionType) {
            at = names + count * kNameInfoSize;
            continue;
        }
        if (count == 0 || !holds(image, names, kNameInfoSize))
            return {};
        const std::uint64_t offset = std::uint64_t{word(image, names)} << shift;
        const std::uint64_t length = std::uint64_t{word(image, names + 2)} << shift;
        if (!holds(image, offset, kRootHeaderSize))
            return {};
        // The stored length is rounded up to the alignment; the root block's own length word says where
        // the resource really ends.
        const std::uint64_t rootLength = word(image, offset);
        if (rootLength < kRootHeaderSize)
            return {};
        const std::uint64_t size = std::min({length, rootLength, image.size() - offset});
        const auto bytes = image.subspan(offset, size);
        return {bytes.begin(), bytes.end()};
    }
    return {};
}

} // namespace tambrix::platform::linuxos
