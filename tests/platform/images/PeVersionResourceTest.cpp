#include "platform/images/PeVersionResource.h"

#include "formats/VerQueryValue.h"
#include "platform/kit/VersionBlock.h"
#include "support/LittleEndianBytes.h"
#include "support/PeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tambrix;
using namespace tambrix::platform::kit;
using namespace tambrix::platform::images;
using tambrix::testing::PeFixture;
using tambrix::testing::putDword;
using tambrix::testing::putWord;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kGerman = 0x0407;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::string_view kUsTable = "\\StringFileInfo\\040904E4\\";

std::uint32_t readDword(const Bytes& data, std::size_t at) {
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
           (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// The raw bytes of the value that `path` names; nullopt when the query finds nothing.
std::optional<std::string> valueAt(const Bytes& data, std::string_view path) {
    const auto found = VerQueryValue(data, path);
    if (!found)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.data()) + found->offset, found->length);
}

std::optional<std::string> usText(const Bytes& data, std::string_view key) {
    return valueAt(data, std::string(kUsTable) + std::string(key));
}

// A text value as the 3.x layout stores it: its UTF-8 bytes and one zero.
std::string stored(std::string_view text) {
    return std::string(text) + '\0';
}

// What every answer must be, also for hostile input: empty, or one root block that spans the data exactly
// (as SerializeVersionBlock writes it) and whose queries answer inside the data.
void expectEmptyOrWalkable(const Bytes& data) {
    if (data.empty())
        return;
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(static_cast<std::size_t>(data[0] | (data[1] << 8)), data.size());
    for (const char* path : {"\\", "\\StringFileInfo\\040904E4\\FileVersion", "\\VarFileInfo\\Translation"}) {
        if (const auto found = VerQueryValue(data, path)) {
            EXPECT_LE(found->offset, data.size()) << path;
            EXPECT_LE(found->length, data.size() - found->offset) << path;
        }
    }
}

// ---- Reading the fixtures

TEST_F(PeFixture, SixtyFourBitDllAnswersTheValuesOfItsRcFile) {
    const Bytes data = ReadPeVersionResource(load("standard64.dll"), kUsEnglish);
    ASSERT_FALSE(data.empty());
    const std::pair<const char*, const char*> expected[] = {
        {"CompanyName", "Fixture Works"},
        {"FileDescription", "Standard 64-bit library"},
        {"FileVersion", "4.2.17.3"},
        {"InternalName", "standard64"},
        {"OriginalFilename", "standard64.dll"},
        {"ProductName", "Fixture Suite"},
        {"ProductVersion", "4.2"},
        {"Comments", ""},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(usText(data, key), stored(value)) << key;
    EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));

    // The fixed file info stays binary: its signature and FILEVERSION 4,2,17,3.
    const auto fixed = VerQueryValue(data, "\\");
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->length, 52u);
    EXPECT_EQ(readDword(data, fixed->offset), 0xFEEF04BDu);
    EXPECT_EQ(readDword(data, fixed->offset + 8), 0x00040002u);
    EXPECT_EQ(readDword(data, fixed->offset + 12), 0x00110003u);

    // Byte for byte what the 3.x writer makes of the same values.
    VersionStrings strings;
    strings.fixedFileInfo.assign(data.begin() + static_cast<std::ptrdiff_t>(fixed->offset),
                                 data.begin() + static_cast<std::ptrdiff_t>(fixed->offset + 52));
    for (const auto& [key, value] : expected)
        strings.values.emplace_back(key, value);
    EXPECT_EQ(data, SerializeVersionBlock(MakeVersionInfo(strings)));
}

TEST_F(PeFixture, ThirtyTwoBitExeAnswersTheValuesOfItsRcFile) {
    const Bytes data = ReadPeVersionResource(load("plain32.exe"), kUsEnglish);
    EXPECT_EQ(usText(data, "FileVersion"), stored("1.0.0.7"));
    EXPECT_EQ(usText(data, "ProductName"), stored("Plain Thirty-Two"));
    EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
}

TEST_F(PeFixture, ImageWithOtherResourcesButNoVersionGivesEmpty) {
    EXPECT_TRUE(ReadPeVersionResource(load("noversion.dll"), kUsEnglish).empty());
}

// ---- Reading from a file that changes

// The two language entries of twolanguages.dll, in the order windres writes them (by id): German, English.
// The ids are rewritten to set up each case; the data they point to stays German first, English second.
struct LanguageCase {
    const char* name;
    std::uint16_t firstId;
    std::uint16_t secondId;
    std::uint16_t userLanguage;
    bool expectGerman;
};

class PeLanguageChoice : public PeFixture, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(PeLanguageChoice, PicksTheExpectedTable) {
    const LanguageCase& c = GetParam();
    Bytes image = load("twolanguages.dll");
    // The language directory's entries: id 0x0407 and, 8 bytes on, id 0x0409.
    const Bytes pattern = {0x07, 0x04, 0, 0};
    std::size_t at = 0;
    for (; at + 12 <= image.size(); ++at) {
        if (std::equal(pattern.begin(), pattern.end(), image.begin() + at) && image[at + 8] == 0x09 &&
            image[at + 9] == 0x04 && image[at + 10] == 0 && image[at + 11] == 0)
            break;
    }
    ASSERT_LE(at + 12, image.size()) << "language directory not found";
    putWord(image, at, c.firstId);
    putWord(image, at + 8, c.secondId);

    const Bytes data = ReadPeVersionResource(image, c.userLanguage);
    if (c.expectGerman) {
        const std::string table = "\\StringFileInfo\\040704E4\\";
        EXPECT_EQ(valueAt(data, table + "FileVersion"), stored("2.5 deutsch"));
        EXPECT_EQ(valueAt(data, table + "FileDescription"), stored("Gr\xC3\xB6sse der Bibliothek"));
        EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x07\x04\xE4\x04", 4));
    } else {
        EXPECT_EQ(usText(data, "FileVersion"), stored("2.5 english"));
        EXPECT_EQ(usText(data, "FileDescription"), stored("Size of the library"));
        EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PeLanguageChoice,
    ::testing::Values(LanguageCase{"UserGerman", kGerman, kUsEnglish, kGerman, true},
                      LanguageCase{"UserUsEnglish", kGerman, kUsEnglish, kUsEnglish, false},
                      LanguageCase{"SwissGermanTakesGerman", kGerman, kUsEnglish, 0x0807, true},
                      LanguageCase{"BritishTakesUsEnglish", kGerman, kUsEnglish, 0x0809, false},
                      LanguageCase{"FrenchFallsBackToUsEnglish", kGerman, kUsEnglish, 0x040C, false},
                      LanguageCase{"SamePrimaryLanguageBeforeUsEnglish", 0x0807, kUsEnglish, kGerman, true},
                      LanguageCase{"NeutralBeforeTheFirst", kGerman, 0x0000, 0x040C, false},
                      LanguageCase{"OtherwiseTheFirst", kGerman, 0x0410, 0x040C, true}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Input that is not a PE image

TEST(PeVersionResource, InputThatIsNoPeImageGivesEmpty) {
    Bytes mzOnly(0x40, 0);
    mzOnly[0] = 'M';
    mzOnly[1] = 'Z';
    Bytes neImage = mzOnly;
    putDword(neImage, 0x3C, 0x40);
    neImage.resize(0x80, 0);
    neImage[0x40] = 'N';
    neImage[0x41] = 'E';
    const Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Bytes& input : {Bytes{}, Bytes{'M', 'Z'}, mzOnly, neImage, elf})
        EXPECT_TRUE(ReadPeVersionResource(input, kUsEnglish).empty());
}

// ---- Converting the UTF-16 layout

// A block of the UTF-16 layout, written as a resource compiler writes it unless a field is overridden.
struct Utf16Block {
    Utf16Block(std::u16string blockKey, std::uint16_t blockType, Bytes storedValue = {},
               std::vector<Utf16Block> childBlocks = {})
        : key(std::move(blockKey)), type(blockType), value(std::move(storedValue)),
          children(std::move(childBlocks)) {}

    std::u16string key;
    std::uint16_t type = 0;
    Bytes value; // as stored
    std::vector<Utf16Block> children;
    std::optional<std::uint16_t> valueLength;
    std::optional<std::uint16_t> length;
};

Bytes utf16(std::u16string_view text, bool terminated = true) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminated)
        out.insert(out.end(), {0, 0});
    return out;
}

void writeBlock(Bytes& out, const Utf16Block& block) {
    auto pad = [&] { out.resize((out.size() + 3) & ~std::size_t{3}, 0); };
    const std::size_t start = out.size();
    out.resize(start + 6, 0);
    const Bytes key = utf16(block.key);
    out.insert(out.end(), key.begin(), key.end());
    pad();
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const Utf16Block& child : block.children) {
        pad();
        writeBlock(out, child);
    }
    const std::size_t units = block.value.size() / 2;
    putWord(out, start, block.length.value_or(static_cast<std::uint16_t>(out.size() - start)));
    putWord(
        out, start + 2,
        block.valueLength.value_or(static_cast<std::uint16_t>(block.type == 1 ? units : block.value.size())));
    putWord(out, start + 4, block.type);
}

Utf16Block textBlock(std::u16string key, std::u16string_view value) {
    return {std::move(key), 1, utf16(value)};
}

// VS_VERSION_INFO with a fixed file info, one 040904E4 table holding `strings`, and a translation.
Bytes versionResource(std::vector<Utf16Block> strings) {
    Bytes fixed(52, 0);
    putDword(fixed, 0, 0xFEEF04BD);
    Utf16Block table{u"040904E4", 1, {}, std::move(strings)};
    Utf16Block stringInfo{u"StringFileInfo", 1, {}, {std::move(table)}};
    Utf16Block translation{u"Translation", 0, {0x09, 0x04, 0xE4, 0x04}};
    Utf16Block varInfo{u"VarFileInfo", 1, {}, {std::move(translation)}};
    Utf16Block root{u"VS_VERSION_INFO", 0, fixed, {std::move(stringInfo), std::move(varInfo)}};
    Bytes out;
    writeBlock(out, root);
    return out;
}

struct TextCase {
    const char* name;
    Utf16Block block; // key "Value"
    std::string expected;
};

class ConvertText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConvertText, GivesUtf8TerminatedOnce) {
    const Bytes data = ConvertPeVersionResource(versionResource({GetParam().block}));
    EXPECT_EQ(usText(data, "Value"), GetParam().expected);
    EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
    expectEmptyOrWalkable(data);
}

Utf16Block withValueLength(Utf16Block block, std::uint16_t valueLength) {
    block.valueLength = valueLength;
    return block;
}

Utf16Block withLength(Utf16Block block, std::uint16_t length) {
    block.length = length;
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, ConvertText,
    ::testing::Values(
        TextCase{"Plain", textBlock(u"Value", u"1.5"), stored("1.5")},
        TextCase{"EmptyWithValueLengthZero", {u"Value", 1, {}}, stored("")},
        TextCase{"EmptyWithTerminatorOnly", textBlock(u"Value", u""), stored("")},
        TextCase{"ValueLengthCountsBytes", withValueLength(textBlock(u"Value", u"1.5"), 8), stored("1.5")},
        TextCase{"ValueLengthPastTheBlock", withValueLength(textBlock(u"Value", u"1.5"), 500), stored("1.5")},
        TextCase{"MissingTerminator", {u"Value", 1, utf16(u"1.5", false)}, stored("1.5")},
        TextCase{"TwoTerminators", {u"Value", 1, utf16(std::u16string(u"1.5\0", 4))}, stored("1.5")},
        TextCase{"BinaryTypeWordInAStringTable", {u"Value", 0, utf16(u"1.5")}, stored("1.5")},
        TextCase{"OddBlockLengthCutsTheTerminator",
                 withLength(textBlock(u"Value", u"1.5"), 6 + 12 + 2 + 8 - 1), stored("1.5")},
        TextCase{"NonAscii", textBlock(u"Value", u"Grösse €"), stored("Gr\xC3\xB6sse \xE2\x82\xAC")},
        TextCase{"SurrogatePair", textBlock(u"Value", u"\U0001F600"), stored("\xF0\x9F\x98\x80")},
        TextCase{"LoneSurrogate", textBlock(u"Value", std::u16string{char16_t(0xD800), u'x'}),
                 stored("\xEF\xBF\xBDx")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ConvertPeVersionResource, GivesTheSameBytesAsTheThreeXWriter) {
    const Bytes data = ConvertPeVersionResource(
        versionResource({textBlock(u"FileVersion", u"1.5"), textBlock(u"FileDescription", u"Grösse"),
                         textBlock(u"Comments", u"")}));
    VersionStrings strings;
    strings.fixedFileInfo.assign(52, 0);
    strings.fixedFileInfo[0] = 0xBD;
    strings.fixedFileInfo[1] = 0x04;
    strings.fixedFileInfo[2] = 0xEF;
    strings.fixedFileInfo[3] = 0xFE;
    strings.values = {{"FileVersion", "1.5"}, {"FileDescription", "Gr\xC3\xB6sse"}, {"Comments", ""}};
    EXPECT_EQ(data, SerializeVersionBlock(MakeVersionInfo(strings)));
}

TEST(ConvertPeVersionResource, BlockThatCannotBeReadEndsItsParentButNotTheTree) {
    Utf16Block broken = textBlock(u"Second", u"2");
    broken.length = 4; // shorter than a block header: nothing after it can be found
    const Bytes data = ConvertPeVersionResource(
        versionResource({textBlock(u"First", u"1"), broken, textBlock(u"Third", u"3")}));
    EXPECT_EQ(usText(data, "First"), stored("1"));
    EXPECT_EQ(usText(data, "Second"), std::nullopt);
    EXPECT_EQ(usText(data, "Third"), std::nullopt);
    EXPECT_EQ(valueAt(data, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
}

TEST(ConvertPeVersionResource, ChildLongerThanItsParentIsClamped) {
    Bytes resource = versionResource({textBlock(u"FileVersion", u"7.1")});
    // Cut the resource right after the string's terminator and let every length word point further.
    const Bytes needle = utf16(u"7.1");
    const auto found = std::search(resource.begin(), resource.end(), needle.begin(), needle.end());
    ASSERT_NE(found, resource.end());
    resource.resize(static_cast<std::size_t>(found - resource.begin()) + needle.size());
    putWord(resource, 0, 0xFFFF);
    const Bytes data = ConvertPeVersionResource(resource);
    EXPECT_EQ(usText(data, "FileVersion"), stored("7.1"));
    expectEmptyOrWalkable(data);
}

TEST(ConvertPeVersionResource, UnreadableRootGivesEmpty) {
    Bytes shortLength = versionResource({});
    putWord(shortLength, 0, 4);
    Bytes unterminatedKey = versionResource({});
    putWord(unterminatedKey, 0, 6 + 4); // ends inside "VS_VERSION_INFO"
    for (const Bytes& input : {Bytes{}, Bytes{0x20, 0, 0, 0, 0}, shortLength, unterminatedKey})
        EXPECT_TRUE(ConvertPeVersionResource(input).empty());
}

TEST(ConvertPeVersionResource, DeepNestingIsCutAfterEightLevels) {
    Utf16Block chain{u"b", 0, {1, 2, 3, 4}};
    for (int level = 0; level < 40; ++level)
        chain = Utf16Block{u"b", 0, {1, 2, 3, 4}, {chain}};
    Bytes resource;
    writeBlock(resource, chain);
    const Bytes data = ConvertPeVersionResource(resource);
    expectEmptyOrWalkable(data);
    std::string path;
    for (int level = 0; level < 8; ++level)
        path += "\\b";
    EXPECT_TRUE(VerQueryValue(data, path));
    EXPECT_FALSE(VerQueryValue(data, path + "\\b"));
}

// ---- Hostile images

TEST_F(PeFixture, TruncatedImagesGiveEmptyOrWalkableResults) {
    for (const char* name : {"plain32.exe", "standard64.dll", "twolanguages.dll"}) {
        const Bytes image = load(name);
        ASSERT_FALSE(ReadPeVersionResource(image, kUsEnglish).empty()) << name;
        for (std::size_t length = 0; length < image.size(); ++length) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
            expectEmptyOrWalkable(ReadPeVersionResource(std::span(image).first(length), kUsEnglish));
        }
    }
}

// Where the fields of plain32.exe lie: one section, .rsrc, and a single version resource.
struct PeFields {
    std::size_t pe = 0;
    std::size_t optional = 0;
    std::size_t section = 0;
    std::size_t resources = 0; // file offset of the resource directory
    std::size_t nameDirectory = 0;
    std::size_t languageDirectory = 0;
    std::size_t dataEntry = 0;
    std::size_t version = 0;

    explicit PeFields(const Bytes& image) {
        pe = readDword(image, 0x3C);
        optional = pe + 24;
        section = optional + (image[pe + 20] | (image[pe + 21] << 8));
        resources = readDword(image, section + 20);
        nameDirectory = resources + (readDword(image, resources + 20) & 0x7FFFFFFF);
        languageDirectory = resources + (readDword(image, nameDirectory + 20) & 0x7FFFFFFF);
        dataEntry = resources + readDword(image, languageDirectory + 20);
        version = resources + (readDword(image, dataEntry) - readDword(image, section + 12));
    }
};

enum class Outcome { Empty, Unchanged };

struct Corruption {
    const char* name;
    std::function<void(Bytes&, const PeFields&)> apply;
    Outcome outcome;
};

TEST_F(PeFixture, CorruptedFieldsGiveEmptyOrTheSameAnswer) {
    const Bytes original = load("plain32.exe");
    ASSERT_FALSE(original.empty());
    const PeFields fields(original);
    const std::uint32_t size = static_cast<std::uint32_t>(original.size());
    const Corruption corruptions[] = {
        {"HeaderOffsetPastTheEnd", [&](Bytes& b, const PeFields&) { putDword(b, 0x3C, size - 2); },
         Outcome::Empty},
        {"HeaderOffsetHuge", [](Bytes& b, const PeFields&) { putDword(b, 0x3C, 0xFFFFFFFF); },
         Outcome::Empty},
        {"SignatureBroken", [](Bytes& b, const PeFields& f) { b[f.pe + 2] = 'X'; }, Outcome::Empty},
        {"UnknownMagic", [](Bytes& b, const PeFields& f) { putWord(b, f.optional, 0x30B); }, Outcome::Empty},
        {"OptionalHeaderPastTheEnd", [](Bytes& b, const PeFields& f) { putWord(b, f.pe + 20, 0xFFFF); },
         Outcome::Empty},
        {"OptionalHeaderTooShort", [](Bytes& b, const PeFields& f) { putWord(b, f.pe + 20, 96); },
         Outcome::Empty},
        {"TwoDirectoriesOnly", [](Bytes& b, const PeFields& f) { putDword(b, f.optional + 92, 2); },
         Outcome::Empty},
        {"ResourceRvaZero", [](Bytes& b, const PeFields& f) { putDword(b, f.optional + 112, 0); },
         Outcome::Empty},
        {"ResourceRvaHuge", [](Bytes& b, const PeFields& f) { putDword(b, f.optional + 112, 0xFFFFFFF0); },
         Outcome::Empty},
        {"NoSections", [](Bytes& b, const PeFields& f) { putWord(b, f.pe + 6, 0); }, Outcome::Empty},
        {"SectionCountHuge", [](Bytes& b, const PeFields& f) { putWord(b, f.pe + 6, 0xFFFF); },
         Outcome::Unchanged},
        {"SectionVirtualSizeZero", [](Bytes& b, const PeFields& f) { putDword(b, f.section + 8, 0); },
         Outcome::Unchanged},
        {"SectionRawSizeHuge", [](Bytes& b, const PeFields& f) { putDword(b, f.section + 16, 0xFFFFFFFF); },
         Outcome::Unchanged},
        {"SectionRawOffsetHuge", [](Bytes& b, const PeFields& f) { putDword(b, f.section + 20, 0xFFFFFF00); },
         Outcome::Empty},
        {"TypeEntryCountsHuge",
         [](Bytes& b, const PeFields& f) {
             putWord(b, f.resources + 12, 0xFFFF);
             putWord(b, f.resources + 14, 0xFFFF);
         },
         Outcome::Unchanged},
        {"TypeIsNotVersion", [](Bytes& b, const PeFields& f) { putDword(b, f.resources + 16, 17); },
         Outcome::Empty},
        {"TypeEntryPointsToData",
         [](Bytes& b, const PeFields& f) {
             putDword(b, f.resources + 20, readDword(b, f.resources + 20) & 0x7FFFFFFF);
         },
         Outcome::Empty},
        {"TypeEntryPointsToItsOwnDirectory",
         [](Bytes& b, const PeFields& f) { putDword(b, f.resources + 20, 0x80000000); }, Outcome::Empty},
        {"NameEntryPointsBackToTheRoot",
         [](Bytes& b, const PeFields& f) { putDword(b, f.nameDirectory + 20, 0x80000000); }, Outcome::Empty},
        {"NameEntryPastTheEnd",
         [](Bytes& b, const PeFields& f) { putDword(b, f.nameDirectory + 20, 0xFFFFFFFF); }, Outcome::Empty},
        {"LanguageEntryIsADirectory",
         [](Bytes& b, const PeFields& f) { putDword(b, f.languageDirectory + 20, 0x80000000); },
         Outcome::Empty},
        {"DataEntryPastTheEnd",
         [](Bytes& b, const PeFields& f) { putDword(b, f.languageDirectory + 20, 0x7FFFFFF0); },
         Outcome::Empty},
        {"DataRvaHuge", [](Bytes& b, const PeFields& f) { putDword(b, f.dataEntry, 0xFFFFFFF0); },
         Outcome::Empty},
        {"DataSizeZero", [](Bytes& b, const PeFields& f) { putDword(b, f.dataEntry + 4, 0); },
         Outcome::Empty},
        {"DataSizeInsideTheRootKey", [](Bytes& b, const PeFields& f) { putDword(b, f.dataEntry + 4, 10); },
         Outcome::Empty},
        {"DataSizeHuge", [](Bytes& b, const PeFields& f) { putDword(b, f.dataEntry + 4, 0xFFFFFFFF); },
         Outcome::Unchanged},
        {"RootLengthZero", [](Bytes& b, const PeFields& f) { putWord(b, f.version, 0); }, Outcome::Empty},
        {"RootLengthHuge", [](Bytes& b, const PeFields& f) { putWord(b, f.version, 0xFFFF); },
         Outcome::Unchanged},
    };
    for (const Corruption& corruption : corruptions) {
        SCOPED_TRACE(corruption.name);
        Bytes image = original;
        corruption.apply(image, fields);
        const Bytes data = ReadPeVersionResource(image, kUsEnglish);
        expectEmptyOrWalkable(data);
        if (corruption.outcome == Outcome::Empty)
            EXPECT_TRUE(data.empty());
        else
            EXPECT_EQ(usText(data, "FileVersion"), stored("1.0.0.7"));
    }
}

TEST_F(PeFixture, RandomByteFlipsGiveEmptyOrWalkableResults) {
    for (const char* name : {"plain32.exe", "twolanguages.dll"}) {
        const Bytes original = load(name);
        ASSERT_FALSE(original.empty());
        std::mt19937 random(20240601); // fixed seed: every run flips the same bytes
        for (int round = 0; round < 3000; ++round) {
            Bytes image = original;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int flip = 0; flip < flips; ++flip)
                image[random() % image.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            expectEmptyOrWalkable(ReadPeVersionResource(image, kGerman));
        }
    }
}

} // namespace
