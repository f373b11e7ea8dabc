/*
 * Checks VerQueryValue, which follows a path of keys through serialized version data and gives the
 * offset and length of the value it finds. The data comes from MakeVersionInfo and
 * SerializeVersionBlock, so writer and reader are tested against each other. Further tests damage
 * the bytes one at a time and pin down the writer's lengths and padding.
 */
#include "formats/VerQueryValue.h"

#include "platform/kit/VersionBlock.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using namespace platform::kit;

// The offset counts from the start of data, so the value must come from a query on that same data.
std::string valueText(const std::vector<std::uint8_t>& data, const std::optional<VersionValue>& value) {
    if (!value)
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data.data() + value->offset), value->length);
}

TEST(VerQueryValue, FindsBlocksWithoutLetterCase) {
    VersionStrings strings;
    // The fixed info is 52 bytes long and is what the query "\\" returns; a repeated 0xEE makes it
    // easy to recognize.
    strings.fixedFileInfo.assign(52, 0xEE);
    strings.values = {{"FileVersion", "3.10"}, {"ProductName", "Sample"}};
    const auto data = SerializeVersionBlock(MakeVersionInfo(strings));

    const struct {
        const char* query;
        // Text values include their closing zero, hence 5 bytes for "3.10". The Translation bytes
        // are the little-endian words 0x0409 and 0x04E4, the same numbers as in the key 040904E4.
        std::string value;
    } cases[] = {
        {"\\StringFileInfo\\040904E4\\FileVersion", std::string("3.10\0", 5)},
        {"\\stringfileinfo\\040904e4\\PRODUCTNAME", std::string("Sample\0", 7)},
        {"\\VarFileInfo\\Translation", std::string("\x09\x04\xE4\x04", 4)},
        {"\\", std::string(52, '\xEE')},
        {"\\StringFileInfo\\\\FileVersion", "<none>"}, // an empty key finds nothing
        {"\\StringFileInfo\\040904E4\\", "<none>"},
        {"\\StringFileInfo\\040704E4\\FileVersion", "<none>"},
        {"\\FILEVERSION", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(valueText(data, VerQueryValue(data, c.query)), c.value);
    }
}

TEST(VerQueryValue, HostileLengthsStayInsideTheData) {
    VersionStrings strings;
    strings.values = {{"FileVersion", "3.10"}};
    auto data = SerializeVersionBlock(MakeVersionInfo(strings));
    for (std::size_t at = 0; at < data.size(); ++at) {
        for (std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{0xFF}}) {
            auto bad = data;
            bad[at] = byte;
            for (std::size_t cut : {bad.size(), bad.size() / 2, std::size_t{5}}) {
                // The view ends at cut while the buffer behind it goes on, so an overlong read
                // need not crash; the check on offset and length catches it.
                const std::span<const std::uint8_t> view(bad.data(), cut);
                for (const char* query :
                     {"\\StringFileInfo\\040904E4\\FileVersion", "\\VarFileInfo\\Translation", "\\"}) {
                    const auto value = VerQueryValue(view, query);
                    // Finding nothing is a fine answer to damaged data.
                    if (value) {
                        EXPECT_LE(value->offset + value->length, cut);
                    }
                }
            }
        }
    }
}

TEST(SerializeVersionBlock, LengthsExcludeTrailingPaddingAndChildrenAlign) {
    const VersionBlock root{"R", {}, {VersionBlock::text("A", "xy"), VersionBlock::text("B", "z")}};
    const auto data = SerializeVersionBlock(root);
    // Root header 4 + "R\0" 2 -> 8; child A: 4 + 2 + pad 2 + "xy\0" 3 = 11, padded to 12; child B: 4 + 2 + 2
    // + 2 = 10.
    ASSERT_EQ(data.size(), 8u + 12u + 10u);
    // These are the low bytes of 16-bit lengths. The root's 30 is 8 + 12 + 10 and so includes the
    // padding between its children, but A's own 11 leaves out its last padding byte. B starts at 8
    // + 12 = 20.
    EXPECT_EQ(data[0], 30);
    EXPECT_EQ(data[8], 11);
    EXPECT_EQ(data[10], 3);
    EXPECT_EQ(data[20], 10);
}

} // namespace
} // namespace tambrix
