#include "platform/kit/VersionBlock.h"

#include <cstdlib>

namespace tambrix::platform::kit {

namespace {

void padTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Appends the block at out.size(), which is 4-aligned; returns false when it cannot be written within
// 16-bit lengths, leaving `out` as it was.
bool appendBlock(std::vector<std::uint8_t>& out, const VersionBlock& block) {
    const std::size_t start = out.size();
    out.resize(start + 4, 0);
    out.insert(out.end(), block.key.begin(), block.key.end());
    out.push_back(0);
    padTo4(out);
    out.insert(out.end(), block.value.begin(), block.value.end());
    std::size_t end = out.size();
    for (const VersionBlock& child : block.children) {
        const std::size_t beforeChild = out.size();
        padTo4(out);
        if (!appendBlock(out, child) || out.size() - start > 0xFFFF) {
            out.resize(beforeChild);
            break;
        }
        end = out.size();
    }
    out.resize(end);
    if (end - start > 0xFFFF || block.value.size() > 0xFFFF) {
        out.resize(start);
        return false;
    }
    putWord(out, start, end - start);
    putWord(out, start + 2, block.value.size());
    return true;
}

std::uint16_t hexWord(const std::string& digits) {
    return static_cast<std::uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

} // namespace

VersionBlock VersionBlock::text(std::string key, const std::string& value) {
    VersionBlock block{std::move(key), {value.begin(), value.end()}, {}};
    block.value.push_back(0);
    return block;
}

std::vector<std::uint8_t> SerializeVersionBlock(const VersionBlock& root) {
    std::vector<std::uint8_t> out;
    appendBlock(out, root);
    return out;
}

VersionBlock MakeVersionInfo(const VersionStrings& strings) {
    VersionBlock table{strings.tableKey, {}, {}};
    for (const auto& [name, text] : strings.values)
        table.children.push_back(VersionBlock::text(name, text));

    const std::uint16_t language = hexWord(strings.tableKey.substr(0, 4));
    const std::uint16_t codePage = strings.tableKey.size() >= 8 ? hexWord(strings.tableKey.substr(4, 4)) : 0;
    VersionBlock translation{
        "Translation",
        {static_cast<std::uint8_t>(language & 0xFF), static_cast<std::uint8_t>(language >> 8),
         static_cast<std::uint8_t>(codePage & 0xFF), static_cast<std::uint8_t>(codePage >> 8)},
        {}};

    VersionBlock root{"VS_VERSION_INFO", strings.fixedFileInfo, {}};
    root.children.push_back(VersionBlock{"StringFileInfo", {}, {std::move(table)}});
    root.children.push_back(VersionBlock{"VarFileInfo", {}, {std::move(translation)}});
    return root;
}

} // namespace tambrix::platform::kit
