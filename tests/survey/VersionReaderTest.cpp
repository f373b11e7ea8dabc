/*
 * Checks the version reader against version resources built in memory: a test serializes a tree of
 * blocks, stores the bytes as a file of the simulated machine with `put`, and reads values back by
 * name. The reader keeps the path and the table key of the last file between calls, so a test that
 * puts new data under a path already read calls `reset` first, unless the remembering itself is
 * under test. The tests at the end call the helpers KeyOccurs, FindStringTableKey and
 * TranslationKeyOf on raw bytes, without a file.
 */
#include "survey/VersionReader.h"

#include "base/RunTimeError.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <random>

namespace tambrix {
namespace {

using platform::kit::VersionBlock;
using platform::simulated::SimulatedServices;

// A version tree with one string table; `translation` empty means no Translation value.
VersionBlock tree(const std::string& tableKey, std::vector<std::uint8_t> translation,
                  std::vector<std::pair<std::string, std::string>> values) {
    VersionBlock table{tableKey, {}, {}};
    for (const auto& [name, text] : values)
        table.children.push_back(VersionBlock::text(name, text));
    VersionBlock root{"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0), {}};
    root.children.push_back({"StringFileInfo", {}, {table}});
    if (!translation.empty())
        root.children.push_back({"VarFileInfo", {}, {{"Translation", translation, {}}}});
    return root;
}

// Both words are stored low byte first: 09 04 is 0x0409 and E4 04 is 0x04E4, which together name
// the table 040904E4.
const std::vector<std::uint8_t> kUsEnglish1252 = {0x09, 0x04, 0xE4, 0x04};

// Values long enough that the table's length word has no zero byte (0x01xx).
std::vector<std::pair<std::string, std::string>> longValues() {
    return {{"CompanyName", std::string(150, 'c')},
            {"FileVersion", "3.10"},
            {"ProductName", "Sample"},
            {"ProductVersion", "3.10.1"}};
}

// Without the long company name the table stays under 256 bytes, so the high byte of its length
// word is zero. That extra zero byte shifts the chunks that the raw scan counts.
std::vector<std::pair<std::string, std::string>> shortValues() {
    return {{"FileVersion", "3.10"}, {"ProductName", "Sample"}, {"ProductVersion", "3.10.1"}};
}

class VersionReaderTest : public ::testing::Test {
protected:
    void put(const std::string& path, const VersionBlock& root) {
        put(path, platform::kit::SerializeVersionBlock(root));
    }
    // A path already in the world keeps its other fields and gets new version data only; paths are
    // compared exactly, so another letter case adds a second file.
    void put(const std::string& path, std::vector<std::uint8_t> data) {
        for (auto& file : services.world().files)
            if (file.path == path) {
                file.version = std::move(data);
                return;
            }
        services.world().files.push_back(
            {path, 100, testing::stamp(1992, 3, 10, 3, 10), false, false, false, std::move(data)});
    }
    // The braces evaluate from left to right, so for a new path the FileVersion read works out the
    // key and the other two reuse it. The order must match kValues and kNothing.
    std::vector<std::string> readThree(const std::string& path) {
        return {reader.ReadVersionValue(path, "FileVersion"), reader.ReadVersionValue(path, "ProductName"),
                reader.ReadVersionValue(path, "ProductVersion")};
    }

    // Declared before the reader, which is built from it: members are initialised in this order.
    SimulatedServices services{testing::World{}, "/nonexistent"};
    VersionReader reader{services};
};

const std::vector<std::string> kValues = {"3.10", "Sample", "3.10.1"};
const std::vector<std::string> kNothing = {"", "", ""};

TEST_F(VersionReaderTest, ReadsTheDeclaredTable) {
    put("C:\\A.DLL", tree("040904E4", kUsEnglish1252, shortValues()));
    EXPECT_EQ(readThree("C:\\A.DLL"), kValues);
    EXPECT_EQ(reader.CachedPath(), "C:\\A.DLL");
    EXPECT_EQ(reader.TranslationKey(), "040904E4");
}

TEST_F(VersionReaderTest, FileWithoutResourceGivesEmptyValues) {
    // The first file exists but holds no version bytes, the second is not in the world at all;
    // both give empty strings instead of an error.
    put("C:\\A.DLL", std::vector<std::uint8_t>{});
    EXPECT_EQ(readThree("C:\\A.DLL"), kNothing);
    EXPECT_EQ(readThree("C:\\MISSING.DLL"), kNothing);
    EXPECT_EQ(reader.TranslationKey(), "");
}

TEST_F(VersionReaderTest, KeyFromTheTranslationOrFromTheRawScan) {
    // The bytes 09 04 B0 04 give 040904B0, which names no table in these trees, so the result
    // depends on the raw scan. Without a translation the key starts as GAGA and is replaced only
    // if that text does not occur in the data. Two translations give 040904E4040704E4, which no
    // table is called.
    const struct {
        const char* what;
        VersionBlock root;
        std::string key;
        std::vector<std::string> values;
    } cases[] = {
        {"translation names a missing table; the scan finds the real one",
         tree("040904E4", {0x09, 0x04, 0xB0, 0x04}, longValues()), "040904E4", kValues},
        {"the scan fails on a first table shorter than 256 bytes",
         tree("040904E4", {0x09, 0x04, 0xB0, 0x04}, shortValues()), "", kNothing},
        {"a code page of 0 keeps its zero digits", tree("04090000", {0x09, 0x04, 0x00, 0x00}, shortValues()),
         "04090000", kValues},
        {"no translation: GAGA, then the scan", tree("040904E4", {}, longValues()), "040904E4", kValues},
        {"GAGA occurring in the data stays the key",
         tree("040904E4", {}, {{"CompanyName", std::string(150, 'c') + "GAGA"}, {"FileVersion", "3.10"}}),
         "GAGA",
         {"", "", ""}},
        {"two translations make a sixteen-digit key that the scan replaces",
         tree("040904E4", {0x09, 0x04, 0xE4, 0x04, 0x07, 0x04, 0xE4, 0x04}, longValues()), "040904E4",
         kValues},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one path, so without the reset the reader would keep the key of the case
        // before.
        reader.reset();
        put("C:\\CASE.DLL", c.root);
        EXPECT_EQ(readThree("C:\\CASE.DLL"), c.values);
        EXPECT_EQ(reader.TranslationKey(), c.key);
    }
}

TEST_F(VersionReaderTest, AFileVersionBlockEmptiesEveryValue) {
    VersionBlock root = tree("040904E4", kUsEnglish1252, shortValues());
    // The extra block sits directly under the root, beside StringFileInfo. The string table is
    // intact, yet neither a value nor a key comes back.
    root.children.push_back(VersionBlock::text("FILEVERSION", "1"));
    put("C:\\A.DLL", root);
    EXPECT_EQ(readThree("C:\\A.DLL"), kNothing);
    EXPECT_EQ(reader.TranslationKey(), "");
}

TEST_F(VersionReaderTest, KeyIsWorkedOutOncePerPathAndLetterCaseCounts) {
    put("C:\\A.DLL", tree("040904E4", kUsEnglish1252, shortValues()));
    put("C:\\B.DLL", tree("040704E4", {0x07, 0x04, 0xE4, 0x04}, shortValues()));
    EXPECT_EQ(readThree("C:\\A.DLL"), kValues);
    EXPECT_EQ(readThree("C:\\B.DLL"), kValues); // independent keys
    EXPECT_EQ(reader.TranslationKey(), "040704E4");

    // The same path again keeps the key, even though the file now declares another table.
    put("C:\\B.DLL", tree("040904E4", kUsEnglish1252, shortValues()));
    // The kept key 040704E4 names a table that the new data no longer has, so the values are empty
    // although the file declares a readable table.
    EXPECT_EQ(readThree("C:\\B.DLL"), kNothing);
    // The same file under another letter case is a new file.
    EXPECT_EQ(readThree("c:\\b.dll"), kValues);
    EXPECT_EQ(reader.TranslationKey(), "040904E4");
}

TEST_F(VersionReaderTest, ValuesEndAtTheirZeroAndAreCutTo255) {
    // The explicit length 9 carries the embedded zero and the text after it into the resource; a
    // plain literal would end at 3.1.
    put("C:\\A.DLL",
        tree("040904E4", kUsEnglish1252,
             {{"FileVersion", std::string("3.1\0 beta", 9)}, {"ProductName", std::string(300, 'p')}}));
    EXPECT_EQ(reader.ReadVersionValue("C:\\A.DLL", "FileVersion"), "3.1");
    EXPECT_EQ(reader.ReadVersionValue("C:\\A.DLL", "ProductName"), std::string(255, 'p'));
    EXPECT_EQ(reader.ReadVersionValue("C:\\A.DLL", "productname"),
              std::string(255, 'p')); // names ignore case
    EXPECT_EQ(reader.ReadVersionValue("C:\\A.DLL", "Comments"), "");
}

TEST_F(VersionReaderTest, DataAbove32767BytesRaisesTheRangeErrorForANewPath) {
    // The 33000 characters of one value are enough to pass the limit, whatever the other blocks
    // add.
    put("C:\\BIG.DLL",
        tree("040904E4", kUsEnglish1252, {{"FileVersion", "1"}, {"Comments", std::string(33000, 'x')}}));
    EXPECT_THROW(reader.ReadVersionValue("C:\\BIG.DLL", "FileVersion"), RangeError);
}

TEST_F(VersionReaderTest, MalformedDataNeverReadsOutside) {
    const std::vector<std::uint8_t> good =
        platform::kit::SerializeVersionBlock(tree("040904E4", kUsEnglish1252, longValues()));
    // Cuts the data at each length from nothing to the whole; the values are not compared, since
    // the point is that reading returns for all of them.
    for (std::size_t length = 0; length <= good.size(); ++length) {
        reader.reset();
        put("C:\\CUT.DLL",
            std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
        readThree("C:\\CUT.DLL");
    }
    // The fixed seed gives the same damaged bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bad = good;
        for (int flips = 0; flips < 4; ++flips)
            bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
        reader.reset();
        put("C:\\BAD.DLL", bad);
        // Damaged length words must not let a value grow past the 255 characters that hold for
        // good data.
        for (const std::string& value : readThree("C:\\BAD.DLL"))
            EXPECT_LE(value.size(), 255u);
    }
}

TEST(KeyOccurs, CountsOnlyMatchesAfterTheFirstChunk) {
    const auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // The strings hold zero bytes, hence the explicit lengths. Three zeros in a row do not stop
    // the search, and KE at the very end is not taken for KEY.
    const struct {
        std::string data;
        std::string key;
        bool found;
    } cases[] = {
        {std::string("KEY\0xKEYx", 9), "KEY", false}, // in the first chunk: the search stops there
        {std::string("abc\0xKEYx", 9), "KEY", true},
        {std::string("abc\0\0\0KEY", 9), "KEY", true},
        {std::string("abc\0KE", 6), "KEY", false},
        {std::string("abc\0KEY", 7), "", false},
        {"", "KEY", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto data = bytes(c.data);
        EXPECT_EQ(KeyOccurs(data, static_cast<int>(data.size()), c.key), c.found)
            << c.key << " in " << c.data.size();
    }
    // Only the first `size` bytes count.
    const auto data = bytes(std::string("abc\0xKEYx", 9));
    // Six bytes are abc, the zero, x and K, so only the key's first letter is inside.
    EXPECT_FALSE(KeyOccurs(data, 6, "KEY"));
}

TEST(FindStringTableKey, TakesTheFourthChunkAfterTheBlockName) {
    // The literal is split before 040904E4 because a zero escape followed by octal digits would be
    // read as one character. After the block name come an empty chunk, the length word, another
    // empty chunk and then the key.
    const std::string data("\x10\x01StringFileInfo\0\0\x50\x01\0\0"
                           "040904E4\0rest",
                           35);
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    EXPECT_EQ(FindStringTableKey(bytes, static_cast<int>(bytes.size())), "040904E4");
    const std::vector<std::uint8_t> none = {'a', 0, 'b'};
    EXPECT_EQ(FindStringTableKey(none, 3), "");
}

TEST(TranslationKeyOf, WritesEachWordHighByteFirst) {
    EXPECT_EQ(TranslationKeyOf(std::vector<std::uint8_t>{0x09, 0x04, 0xE4, 0x04}), "040904E4");
    EXPECT_EQ(TranslationKeyOf(std::vector<std::uint8_t>{0x09, 0x04, 0xE4}), "0409"); // odd last byte dropped
    // 200 bytes are 100 words and would give 400 digits; the key is cut to 255.
    EXPECT_EQ(TranslationKeyOf(std::vector<std::uint8_t>(200, 0xAB)).size(), 255u);
}

} // namespace
} // namespace tambrix
