#include "platform/images/NeVersionResource.h"

#include "platform/images/ImageBytes.h"
#include "platform/images/ImageSource.h"

#include <algorithm>

namespace tambrix::platform::images {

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

std::vector<std::uint8_t> ReadNeVersionResource(const ImageSource& image) {
    const auto dos = image.read(0, kNewHeaderOffsetField + 4);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return {};
    const std::uint64_t ne = dword(*dos, kNewHeaderOffsetField);
    const auto header = image.read(ne, kNeHeaderSize);
    if (!header || (*header)[0] != 'N' || (*header)[1] != 'E')
        return {};
    // The resource table lies within reach of the header: read that part of the file once, with room for
    // the type and name entries of a last type entry that starts inside the reach.
    const std::uint64_t tableAt = ne + word(*header, kResourceTableField);
    const std::uint64_t reachEnd = std::min(ne + kTableReach + kTypeInfoSize + kNameInfoSize, image.size());
    if (tableAt >= reachEnd)
        return {};
    const auto tableBytes = image.read(tableAt, reachEnd - tableAt);
    if (!tableBytes)
        return {};
    const std::span<const std::uint8_t> table = *tableBytes;
    if (!holds(table, 0, 2))
        return {};
    const std::uint16_t shift = word(table, 0);
    if (shift > kMaxShift)
        return {};

    // Type entries follow the shift count, each with its name entries, until a type id of 0.
    std::uint64_t at = 2;
    while (tableAt + at < ne + kTableReach && holds(table, at, 2)) {
        const std::uint16_t type = word(table, at);
        if (type == 0 || !holds(table, at, kTypeInfoSize))
            return {};
        const std::uint16_t count = word(table, at + 2);
        const std::uint64_t names = at + kTypeInfoSize;
        if (type != kVersionType) {
            at = names + count * kNameInfoSize;
            continue;
        }
        if (count == 0 || !holds(table, names, kNameInfoSize))
            return {};
        const std::uint64_t offset = std::uint64_t{word(table, names)} << shift;
        const std::uint64_t length = std::uint64_t{word(table, names + 2)} << shift;
        const auto root = image.read(offset, kRootHeaderSize);
        if (!root)
            return {};
        // The stored length is rounded up to the alignment; the root block's own length word says where
        // the resource really ends.
        const std::uint64_t rootLength = word(*root, 0);
        if (rootLength < kRootHeaderSize)
            return {};
        const auto bytes = image.read(offset, std::min({length, rootLength, image.size() - offset}));
        return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
    }
    return {};
}

std::vector<std::uint8_t> ReadNeVersionResource(std::span<const std::uint8_t> image) {
    return ReadNeVersionResource(MemoryImage(image));
}

} // namespace tambrix::platform::images
