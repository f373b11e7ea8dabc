/*
 * Compares two ways to a file's version resource: the system's, through WindowsServices, and the
 * project's own reader, which works on the bytes of the image. Both results go through the same
 * query function, so they are compared value by value and not byte by byte. Further tests cover
 * files that have no version and the reduction of an info buffer in either layout to the 3.x
 * layout.
 */
#include "platform/windows/VersionData.h"

#include "formats/VerQueryValue.h"
#include "platform/images/PeVersionResource.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsServices.h"
#include "support/PeFixtures.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <windows.h>
// The system's header names its own version query so; here it is the project's.
#undef VerQueryValue

#include <fstream>
#include <iterator>

using namespace tambrix;
using namespace tambrix::platform;
using namespace tambrix::platform::windows;
using tambrix::testing::PeFixturePath;
using tambrix::testing::PeFixturesBuilt;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value of a query, as text for the string table and as bytes for the fixed file info.
std::string valueOf(const std::vector<std::uint8_t>& data, const std::string& query) {
    const auto value = VerQueryValue(data, query);
    if (!value)
        return "(none)";
    std::string text(data.begin() + static_cast<std::ptrdiff_t>(value->offset),
                     data.begin() + static_cast<std::ptrdiff_t>(value->offset + value->length));
    // The root query gives a binary block in which zeros are data, so it is kept whole. A string
    // stops at its first zero, so padding counted into one reader's length makes no difference.
    if (query != "\\")
        text = text.c_str(); // up to its terminating zero
    return text;
}

// The first string table that the data lists under its translations.
std::string firstTable(const std::vector<std::uint8_t>& data) {
    const auto value = VerQueryValue(data, "\\VarFileInfo\\Translation");
    if (!value || value->length < 4)
        return "040904E4";
    // Both words are read low byte first: 09 04 B0 04 gives language 0409 and code page 04B0, so
    // the table is named 040904B0.
    const std::uint16_t language =
        static_cast<std::uint16_t>(data[value->offset] | data[value->offset + 1] << 8);
    const std::uint16_t codePage =
        static_cast<std::uint16_t>(data[value->offset + 2] | data[value->offset + 3] << 8);
    // Room for eight hexadecimal digits and the terminating zero.
    char name[9];
    std::snprintf(name, sizeof name, "%04X%04X", language, codePage);
    return name;
}

void expectSameValues(const std::string& path) {
    SCOPED_TRACE(path);
    WindowsServices services(WindowsOptions{{}, ".", {}, {}});
    const std::vector<std::uint8_t> system = services.versionData(path);
    const std::vector<std::uint8_t> own = images::ReadPeVersionResource(
        bytesOf(path), static_cast<std::uint16_t>(::GetUserDefaultUILanguage()));
    // Two empty results could otherwise agree on "(none)" throughout and pass.
    ASSERT_FALSE(system.empty());
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(valueOf(system, "\\"), valueOf(own, "\\"));
    // The table name is taken from one side and used for both, so that the same strings are
    // compared.
    const std::string table = "\\StringFileInfo\\" + firstTable(own) + "\\";
    for (const char* key : {"CompanyName", "ProductName", "FileVersion", "FileDescription"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(valueOf(system, table + key), valueOf(own, table + key));
    }
}

} // namespace

TEST(WindowsVersionData, TheSystemsReaderAndTheImageReaderAgree) {
    if (!PeFixturesBuilt())
        GTEST_SKIP() << "no PE fixtures were built";
    for (const char* name : {"standard64.dll", "plain32.exe"})
        expectSameValues(PeFixturePath(name));
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const std::string folder = Narrow(std::wstring_view(system, length));
    for (const char* name : {"kernel32.dll", "user32.dll", "version.dll"})
        expectSameValues(folder + "\\" + name);
}

TEST(WindowsVersionData, FilesWithoutAVersionGiveNothing) {
    const tambrix::testing::TempDirectory temp;
    std::vector<std::string> paths = {temp.write("text.dll", "not an image"), temp.path().string(),
                                      (temp.path() / "missing.dll").string()};
    if (PeFixturesBuilt())
        paths.push_back(PeFixturePath("noversion.dll"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ReadVersionData(path).empty());
    }
}

TEST(WindowsVersionData, InfoBufferInEitherLayoutGivesTheThreeXLayout) {
    // The 3.x layout: length, value length, key, padding to four bytes, no value, no children.
    const std::vector<std::uint8_t> narrow = {20,  0,   0,   0,   'V', 'S', '_', 'V', 'E', 'R',  'S',
                                              'I', 'O', 'N', '_', 'I', 'N', 'F', 'O', 0,   0xCC, 0xCC};
    // The length of 20 is two 2-byte fields plus 15 letters and a zero; the 0xCC bytes lie past it
    // and must not be copied.
    EXPECT_EQ(VersionDataFromInfoBuffer(narrow),
              std::vector<std::uint8_t>(narrow.begin(), narrow.begin() + 20));
    // The same block in the UTF-16 layout, followed by the system's spare room.
    std::vector<std::uint8_t> wide = {40, 0, 0, 0, 1, 0};
    for (const char c : std::string("VS_VERSION_INFO"))
        wide.insert(wide.end(), {static_cast<std::uint8_t>(c), 0});
    // The key's terminating zero ends at byte 38 (6 of header, 32 of key), and two more bytes pad
    // the block to the 40 declared at its start.
    wide.insert(wide.end(), {0, 0, 0, 0, 0xCC, 0xCC, 0xCC, 0xCC});
    EXPECT_EQ(VersionDataFromInfoBuffer(wide),
              std::vector<std::uint8_t>(narrow.begin(), narrow.begin() + 20));
    // The declared length of 4 ends before the key begins, and the result is empty.
    EXPECT_TRUE(VersionDataFromInfoBuffer(std::vector<std::uint8_t>{4, 0, 0, 0, 'X', 0}).empty());
}
