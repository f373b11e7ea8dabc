/*
 * Runs the start and close sequences against a fake window that logs each call, with a real
 * settings file in a temporary directory. Starting reads the file, applies each value to the
 * window and writes the language back as its last steps; closing writes the window's state to the
 * same file. The tests compare the log for the order of the calls and the file's content for what
 * was saved. A start that fails part way leaves the window with what had been applied until then.
 */
#include "window/StartupShutdown.h"

#include "base/FileContent.h"
#include "platform/ThisMachine.h"
#include "support/TempDirectory.h"
#include "window/FakeStartupWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tambrix::window {
namespace {

using testing::FakeStartupWindow;
using Log = std::vector<std::string>;

// A file that cannot be read gives an empty string, so a missing file and an empty one look the
// same to the tests.
std::string contentOf(const std::filesystem::path& path) {
    return ReadFileContent(path.string()).value_or(std::string());
}

// A profile directory of its own for each test, with TAMBRIX.INI when given.
struct Profile {
    testing::TempDirectory directory;
    std::unique_ptr<platform::ProfileStore> storage = platform::MakeProfileStore();
    // Refers to the object that `storage` owns. Members are initialised in the order of their
    // declaration, so this one has to stay below `storage`.
    platform::ProfileStore& store = *storage;

    // Null writes no file at all, which is the first start; an empty string would still create an
    // empty TAMBRIX.INI.
    explicit Profile(const char* content = nullptr) {
        if (content)
            directory.write("TAMBRIX.INI", content);
    }
    std::string file() const { return contentOf(directory.path() / "TAMBRIX.INI"); }
    // `text` with its line ends as the store's machine writes them in a file that a save makes new.
    std::string newFile(const std::string& text) const {
        // Needed only where the save creates the file. A file that a test wrote with plain \n ends
        // keeps them when it is saved, so those tests compare without this conversion.
        if (!store.carriageReturnLineEnds())
            return text;
        std::string written;
        for (const char c : text)
            written += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return written;
    }
    // Opens the settings anew on each call, so a second start sees only what reached the file. The
    // window comes back even after a failed reading, in the state the failure left it in.
    FakeStartupWindow start() {
        FakeStartupWindow window;
        app::SettingsFile settings(store, directory.path().string());
        try {
            ReadStartSettings(window, settings);
        } catch (const RunTimeError& error) {
            // The message is logged under the title the window has at this moment, which tells
            // whether the failure came before or after the title was set. Exceptions of other
            // types pass through and fail the test.
            window.noteError(error);
        }
        return window;
    }
    void close(const FakeStartupWindow& window) {
        app::SettingsFile settings(store, directory.path().string());
        WriteCloseSettings(window, settings);
    }
};

// The widths applied when the file has no [Table] entries, in the log's format of column index and
// width.
const Log DefaultColumns = {"column 0 78", "column 1 120", "column 2 87", "column 3 81",
                            "column 4 64", "column 5 60",  "column 6 48", "column 7 52"};

Log joined(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ReadStartSettings, AFirstStartWithoutAFileOpensAnEnglishWindowAndWritesTheLanguage) {
    Profile profile;
    const FakeStartupWindow window = profile.start();
    // The language is logged twice: first as it was read, then normalised after the row height,
    // just before the captions are applied.
    EXPECT_EQ(window.log, joined({{"path ", "language 2", "title Tambrix V2.3", "height 448", "width 643",
                                   "top 0", "left 0"},
                                  DefaultColumns,
                                  {"row height 16", "language 2", "apply language"}}));
    EXPECT_EQ(window.frame, (WindowFrame{0, 0, 643, 448}));
    EXPECT_FALSE(window.extended);
    EXPECT_EQ(profile.file(), profile.newFile("[Init]\nLanguage=2\n"));
}

TEST(ReadStartSettings, AppliesEachSettingInItsOrder) {
    // Each column has a width of its own, so two swapped keys would show in the log. The checksum
    // width $11 is hexadecimal and arrives as 17.
    Profile profile("[Init]\r\nProgramm=/usr/bin/env\r\nLanguage=1\r\nWaitForAnswer=1\r\n"
                    "[Window]\r\nHeight=300\r\nWidth=500\r\nTop=10\r\nLeft=-20\r\n"
                    "[Table]\r\nName=10\r\nProductname=11\r\nFilename=12\r\nFileversion=13\r\n"
                    "Filesize=14\r\nFiledate=15\r\nFiletime=16\r\nChecksum=$11\r\n");
    // The dpi has to be set before the reading, so this test cannot use start(). 120 dpi gives the
    // row height 20.
    FakeStartupWindow window;
    window.dpi = 120;
    app::SettingsFile settings(profile.store, profile.directory.path().string());
    ReadStartSettings(window, settings);
    EXPECT_EQ(window.log,
              (Log{
                  "path /usr/bin/env", "language 1",    "title Tambrix V2.3", "extended on",    "height 300",
                  "width 500",         "top 10",        "left -20",           "column 0 10",    "column 1 11",
                  "column 2 12",       "column 3 13",   "column 4 14",        "column 5 15",    "column 6 16",
                  "column 7 17",       "row height 20", "language 1",         "apply language",
              }));
}

TEST(ReadStartSettings, NormalisesTheLanguageAndWritesItAtOnce) {
    // Only the value 2 stays 2, also when written in hexadecimal as $2, and it is saved in
    // decimal. Other values that can be read, and text such as x or nothing at all, become 1. A
    // missing file differs from an empty value: it gives 2.
    const struct {
        const char* value;
        int language;
        const char* written;
    } cases[] = {
        {"2", 2, "2"}, {"1", 1, "1"},  {"3", 1, "1"},  {"x", 1, "1"},
        {"", 1, "1"},  {"$2", 2, "2"}, {"-2", 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Profile profile((std::string("[Init]\nLanguage=") + c.value + "\nWaitForAnswer=yes\n").c_str());
        const FakeStartupWindow window = profile.start();
        EXPECT_EQ(window.languageValue, c.language);
        EXPECT_FALSE(window.extended) << "yes counts as off";
        EXPECT_EQ(profile.file(), std::string("[Init]\nLanguage=") + c.written + "\nWaitForAnswer=yes\n");
    }
}

TEST(ReadStartSettings, AReadingErrorEndsItWithTheStandardErrorMessage) {
    // Each log ends at the value that failed. A language out of range stops before the title is
    // set, so its message still carries V2.2, while later failures carry V2.3. Language 3 is
    // logged unchanged because normalising comes after the table. With Filedate=12a, columns 0 to
    // 4 are applied and column 5 fails.
    const struct {
        const char* name;
        const char* file;
        Log log;
    } cases[] = {
        {"language out of range",
         "[Init]\nProgramm=/bin/true\nLanguage=40000\n",
         {"path /bin/true", "error \"Bereichsüberschreitung.\" under Tambrix V2.2"}},
        {"width no number",
         "[Init]\nProgramm=/bin/true\nLanguage=3\nWaitForAnswer=1\n[Window]\nHeight=300\nWidth=abc\n",
         {"path /bin/true", "language 3", "title Tambrix V2.3", "extended on", "height 300",
          "error \"'abc' ist kein gültiger Integerwert.\" under Tambrix V2.3"}},
        {"top out of range",
         "[Window]\nTop=99999\n",
         {"path ", "language 2", "title Tambrix V2.3", "height 448", "width 643",
          "error \"Bereichsüberschreitung.\" under Tambrix V2.3"}},
        {"a column no number", "[Table]\nFiledate=12a\n",
         joined({{"path ", "language 2", "title Tambrix V2.3", "height 448", "width 643", "top 0", "left 0"},
                 Log(DefaultColumns.begin(), DefaultColumns.begin() + 5),
                 {"error \"'12a' ist kein gültiger Integerwert.\" under Tambrix V2.3"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile(c.file);
        const FakeStartupWindow window = profile.start();
        EXPECT_EQ(window.log, c.log);
        // Nothing later ran: designed row height and captions; the language is not written.
        EXPECT_EQ(window.rowHeight, 15);
        EXPECT_FALSE(window.captionsApplied);
        EXPECT_EQ(profile.file(), c.file);
    }
}

TEST(WriteCloseSettings, WritesTheNormalFrameColumnsSwitchAndLanguageInOrder) {
    Profile profile;
    FakeStartupWindow window;
    window.path = "/usr/bin/env";
    window.extended = true;
    window.languageValue = 1;
    // The frame is left, top, width, height, but the file lists height, width, top, left: -8, 30,
    // 700, 500 is saved as Height=500, Width=700, Top=30, Left=-8.
    window.frame = {-8, 30, 700, 500};
    window.widths = {1, 2, 3, 4, 5, 6, 7, 8};
    profile.close(window);
    EXPECT_EQ(
        profile.file(),
        profile.newFile("[Init]\nProgramm=/usr/bin/env\nWaitForAnswer=1\nLanguage=1\n\n"
                        "[Window]\nHeight=500\nWidth=700\nTop=30\nLeft=-8\n\n"
                        "[Table]\nName=1\nProductname=2\nFilename=3\nFileversion=4\nFilesize=5\nFiledate=6\n"
                        "Filetime=7\nChecksum=8\n"));
}

TEST(WriteCloseSettings, WhatClosingSavedComesBackAtTheNextStart) {
    // The comment line and the [Mine] section belong to nobody in the program; saving has to carry
    // them over.
    Profile profile("; my comment\n[Init]\nLanguage=2\n[Mine]\nKeep=this\n");
    FakeStartupWindow first = profile.start();
    first.widths[3] = 150; // a dragged column
    first.frame = {40, 50, 800, 600};
    first.extended = true;
    first.path = "/usr/bin/true";
    first.languageValue = 1; // switched
    profile.close(first);
    const FakeStartupWindow second = profile.start();
    EXPECT_EQ(second.widths[3], 150);
    EXPECT_EQ(second.frame, (WindowFrame{40, 50, 800, 600}));
    EXPECT_TRUE(second.extended);
    EXPECT_EQ(second.path, "/usr/bin/true");
    EXPECT_EQ(second.languageValue, 1);
    // Only the head is compared, because saving adds keys and sections of its own to the file.
    EXPECT_TRUE(profile.file().starts_with("; my comment\n[Init]\n"));
    EXPECT_NE(profile.file().find("[Mine]\nKeep=this\n"), std::string::npos);
}

TEST(WriteCloseSettings, AfterAFailedStartTheLanguageIsWrittenAsItStands) {
    Profile profile("[Init]\nLanguage=3\n[Window]\nWidth=abc\n");
    const FakeStartupWindow window = profile.start();
    // The failed start never reached the normalising step, so the window still holds 3 and saves
    // it. Closing also replaces Width=abc with the window's own width; without that the next start
    // would stop at the width again and not get as far as turning 3 into 1.
    profile.close(window);
    EXPECT_NE(profile.file().find("Language=3\n"), std::string::npos);
    EXPECT_EQ(profile.start().languageValue, 1); // the next start normalises it
}

} // namespace
} // namespace tambrix::window
