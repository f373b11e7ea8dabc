/*
 * Walks a tree of nested, length-prefixed blocks to find the value that a backslash-separated path
 * names. VerQueryValue reads the root block, then has findChild look up one path part at a time
 * among the children of the block found last. Both rely on readBlock, which clamps a block's end
 * and value to the enclosing limit. Offsets count from the start of the data, and so does the
 * 4-byte alignment.
 */
#include "formats/VerQueryValue.h"

#include "base/Collation.h"

#include <algorithm>

namespace tambrix {

namespace {

struct Block {
    std::size_t end = 0; // end of the block, within its parent
    std::string_view key;
    std::size_t valueOffset = 0;
    std::size_t valueLength = 0;
    std::size_t childrenOffset = 0;
};

constexpr std::size_t align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

std::size_t word(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::size_t>(data[at]) | (static_cast<std::size_t>(data[at + 1]) << 8);
}

// Reads the block that starts at `at` and must end by `limit`; nullopt when it does not fit.
std::optional<Block> readBlock(std::span<const std::uint8_t> data, std::size_t at, std::size_t limit) {
    if (at + 4 > limit)
        return std::nullopt;
    const std::size_t length = word(data, at);
    if (length < 4)
        return std::nullopt;
    Block block;
    block.end = std::min(at + length, limit);
    const auto keyBegin = data.begin() + static_cast<std::ptrdiff_t>(at + 4);
    const auto keyEnd = std::find(keyBegin, data.begin() + static_cast<std::ptrdiff_t>(block.end), 0);
    if (keyEnd == data.begin() + static_cast<std::ptrdiff_t>(block.end))
        return std::nullopt;
    block.key = std::string_view(reinterpret_cast<const char*>(&*keyBegin),
                                 static_cast<std::size_t>(keyEnd - keyBegin));
    const std::size_t keyTerminator = static_cast<std::size_t>(keyEnd - data.begin());
    // For a block at 0 with the key VS_VERSION_INFO the terminator is byte 19, so the value starts
    // at 20. The clamp keeps the subtraction below from wrapping.
    block.valueOffset = std::min(align4(keyTerminator + 1), block.end);
    block.valueLength = std::min(word(data, at + 2), block.end - block.valueOffset);
    // This may lie past the block's end, which findChild's loop condition takes as having no
    // children.
    block.childrenOffset = align4(block.valueOffset + block.valueLength);
    return block;
}

std::optional<Block> findChild(std::span<const std::uint8_t> data, const Block& parent,
                               std::string_view name) {
    std::size_t at = parent.childrenOffset;
    while (at + 4 <= parent.end) {
        const auto child = readBlock(data, at, parent.end);
        if (!child)
            return std::nullopt;
        if (NamesEqualIgnoringCase(child->key, name))
            return child;
        // readBlock has checked that the stored length is at least 4, so the walk always advances;
        // a zero length ends the search above.
        at = align4(at + word(data, at));
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionValue> VerQueryValue(std::span<const std::uint8_t> data, std::string_view subBlock) {
    auto block = readBlock(data, 0, data.size());
    if (!block)
        return std::nullopt;
    if (!subBlock.empty() && subBlock.front() == '\\')
        subBlock.remove_prefix(1);
    while (!subBlock.empty()) {
        const std::size_t cut = subBlock.find('\\');
        const std::string_view name = subBlock.substr(0, cut);
        if (name.empty())
            return std::nullopt;
        block = findChild(data, *block, name);
        if (!block)
            return std::nullopt;
        if (cut == std::string_view::npos)
            break;
        subBlock.remove_prefix(cut + 1);
        // A trailing backslash finds nothing; without this check the value of the last named block
        // would be returned.
        if (subBlock.empty())
            return std::nullopt;
    }
    return VersionValue{block->valueOffset, block->valueLength};
}

} // namespace tambrix
