#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::platform::kit {

// One block of a version resource in the 16-bit Windows 3.x layout: a length word, a value-length word,
// a zero-terminated 8-bit key, the value and the child blocks, each part starting on a 4-byte boundary.
// Back ends build resources with it (from package facts, or converted from a PE file's UTF-16 layout).
struct VersionBlock {
    std::string key;
    std::vector<std::uint8_t> value;
    std::vector<VersionBlock> children;

    // A string value as the 3.x layout stores it: its bytes and one terminating zero.
    static VersionBlock text(std::string key, const std::string& value);
};

// The 3.x layout bytes of a block and its children. Each length word counts the block without the padding
// that follows it. Blocks too long for a 16-bit length word are cut off at the last child that fits.
std::vector<std::uint8_t> SerializeVersionBlock(const VersionBlock& root);

// A standard VS_VERSIONINFO tree: the fixed file info (52 bytes, or none when empty), one string table under
// `tableKey` ("040904E4") and a translation value made from the table key's language and code page.
struct VersionStrings {
    std::vector<std::uint8_t> fixedFileInfo;
    std::string tableKey = "040904E4";
    std::vector<std::pair<std::string, std::string>> values;
};
VersionBlock MakeVersionInfo(const VersionStrings& strings);

} // namespace tambrix::platform::kit
