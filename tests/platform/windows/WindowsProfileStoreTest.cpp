/*
 * Checks a store that reads and rewrites whole text files, working on real files in a temporary
 * directory. The first test follows one file from missing to twice updated; the second gathers
 * targets that an update has to refuse. In both, update() hands the current text to a callback,
 * which returns the new text, or nothing to leave the file alone. Locals captured by reference
 * tell the tests what the callback was given and whether it ran.
 */
#include "platform/windows/WindowsProfileStore.h"

#include "platform/windows/WideText.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tambrix::platform::windows;
using tambrix::testing::TempDirectory;

namespace {

std::string contentOf(const std::filesystem::path& path) {
    // Binary mode keeps "\r\n" as two characters; text mode would turn it into "\n" on Windows and
    // the comparisons with "\r\n" would fail.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t entriesIn(const std::filesystem::path& directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

} // namespace

TEST(WindowsProfileStore, UpdateMakesTheFolderAndReplacesTheFileWhole) {
    const TempDirectory temp;
    const std::filesystem::path file = temp.path() / "Tambrix" / "TAMBRIX.INI";
    WindowsProfileStore store;
    EXPECT_FALSE(store.read(file.string()));

    // Differs from the empty text expected below, so that check also proves that the callback ran.
    std::string seen = "unset";
    EXPECT_TRUE(store.update(file.string(), [&](const std::string& current) {
        seen = current;
        return std::optional<std::string>("[Programm]\r\nName=1\r\n");
    }));
    EXPECT_EQ(seen, ""); // a missing file reads as empty
    EXPECT_EQ(contentOf(file), "[Programm]\r\nName=1\r\n");

    EXPECT_TRUE(store.update(file.string(), [&](const std::string& current) {
        seen = current;
        return std::optional<std::string>(current + "More=2\r\n");
    }));
    EXPECT_EQ(seen, "[Programm]\r\nName=1\r\n");
    EXPECT_EQ(store.read(file.string()), "[Programm]\r\nName=1\r\nMore=2\r\n");
    // Nothing to write leaves the file as it is; no temporary file or lock stays behind.
    EXPECT_TRUE(store.update(file.string(), [](const std::string&) { return std::nullopt; }));
    EXPECT_EQ(contentOf(file), "[Programm]\r\nName=1\r\nMore=2\r\n");
    EXPECT_EQ(entriesIn(file.parent_path()), 1u);
}

TEST(WindowsProfileStore, RefusesWhatItMustNotReplace) {
    const TempDirectory temp;
    WindowsProfileStore store;
    const std::string readOnly = temp.write("readonly.ini", "[a]\r\nx=1\r\n");
    // The attribute is taken off again at the end of the test, since Windows does not delete a
    // read-only file.
    ASSERT_TRUE(::SetFileAttributesW(Widen(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    std::filesystem::create_directory(temp.path() / "folder.ini");
    // One byte over the limit, the smallest size that has to be refused.
    const std::string large =
        temp.write("large.ini", std::string(WindowsProfileStore::MaxFileBytes + 1, 'x'));

    for (const std::string& path : {readOnly, (temp.path() / "folder.ini").string(), large}) {
        SCOPED_TRACE(path);
        bool asked = false;
        EXPECT_FALSE(store.update(path, [&](const std::string&) {
            asked = true;
            return std::optional<std::string>("new");
        }));
        // The refusal comes before the callback is asked for a text.
        EXPECT_FALSE(asked);
    }
    EXPECT_EQ(contentOf(readOnly), "[a]\r\nx=1\r\n");
    EXPECT_EQ(store.read(readOnly), "[a]\r\nx=1\r\n"); // still readable
    EXPECT_FALSE(store.read((temp.path() / "folder.ini").string()));
    EXPECT_FALSE(store.read(large));
    ::SetFileAttributesW(Widen(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}
