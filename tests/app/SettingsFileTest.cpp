/*
 * Checks how settings are read from and saved to a TAMBRIX.INI in a temporary profile directory,
 * on the Linux store that replaces the file atomically. The tests put raw bytes in the file, read
 * keys through SettingsFile, and compare the bytes on disk after save() with what they expect.
 * Written values stay in the object until save(), which merges them into the file as it stands at
 * that moment. The cases run from a missing file through damaged ones to two processes saving at
 * the same time.
 */
#include "app/SettingsFile.h"

#include "base/FileContent.h"
#include "base/RunTimeError.h"
#include "platform/linux/AtomicProfileStore.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::app {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A file that yields no content comes back as an empty string, so a missing file and an empty one
// compare alike here.
std::string contentOf(const fs::path& path) {
    return ReadFileContent(path).value_or(std::string());
}

// The fixed seed makes the bytes the same on each run, so a failing case can be repeated. Zero
// bytes and line ends may be among them.
std::string garbage(std::size_t size) {
    std::mt19937 random(8);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

TEST(SettingsFile, ReadsTheDefaultsWithoutAFile) {
    testing::TempDirectory profile;
    platform::linuxos::AtomicProfileStore store;
    const SettingsFile file(store, profile.path().string());
    EXPECT_EQ(file.path(), (profile.path() / "TAMBRIX.INI").string());
    EXPECT_EQ(file.text(settings::Programm), "");
    EXPECT_EQ(file.number(settings::Language), 2);
    EXPECT_FALSE(file.isOn(settings::WaitForAnswer));
    EXPECT_EQ(file.number(settings::WindowHeight), 448);
    EXPECT_EQ(file.number(settings::WindowWidth), 643);
    EXPECT_EQ(file.number(settings::WindowTop), 0);
    EXPECT_EQ(file.number(settings::WindowLeft), 0);
    const int widths[] = {78, 120, 87, 81, 64, 60, 48, 52};
    for (std::size_t column = 0; column < settings::ColumnWidths.size(); ++column)
        EXPECT_EQ(file.number(settings::ColumnWidths[column]), widths[column]);
    EXPECT_FALSE(fs::exists(file.path())); // reading makes nothing
}

// Section and key names match whatever their case, and blanks around a text are dropped. A bad
// number depends on its key: Language=x reads as 0, not as the default 2, while Width=12a throws.
// "$100" is hexadecimal, 256.
TEST(SettingsFile, ReadsEachKeyByItsRule) {
    testing::TempDirectory profile;
    profile.write("TAMBRIX.INI", "[init]\nprogramm= /usr/bin/env \nLANGUAGE=x\nWaitForAnswer=yes\n"
                                 "[Window]\nWidth=12a\nHeight=$100\n[Table]\nName=40000\n");
    platform::linuxos::AtomicProfileStore store;
    const SettingsFile file(store, profile.path().string());
    EXPECT_EQ(file.text(settings::Programm), "/usr/bin/env");
    EXPECT_EQ(file.number(settings::Language), 0);
    EXPECT_FALSE(file.isOn(settings::WaitForAnswer));
    EXPECT_EQ(file.number(settings::WindowHeight), 256);
    // Caught by hand instead of with EXPECT_THROW because the message is compared too; without
    // ADD_FAILURE a reading that throws nothing would pass.
    try {
        file.number(settings::WindowWidth);
        ADD_FAILURE() << "no conversion error";
    } catch (const ConvertError& error) {
        EXPECT_EQ(StandardErrorText(error), "'12a' ist kein gültiger Integerwert.");
    }
    // 40000 is a well-formed number, so it fails for its size and not for its spelling.
    EXPECT_THROW(file.number(settings::ColumnWidths[0]), RangeError);
}

TEST(SettingsFile, SavesInOneStepOverWhatTheFileHoldsThen) {
    testing::TempDirectory profile;
    const std::string path = profile.write("TAMBRIX.INI", "; mine\r\n[Init]\r\nLanguage=1\r\n");
    platform::linuxos::AtomicProfileStore store;
    SettingsFile file(store, profile.path().string());
    file.write(settings::Language, 2);
    file.write(settings::WindowTop, -4);
    EXPECT_EQ(file.number(settings::WindowTop), -4);
    EXPECT_EQ(contentOf(path), "; mine\r\n[Init]\r\nLanguage=1\r\n"); // not before save()
    // Meanwhile someone edits the file by hand: the edit stays.
    profile.write("TAMBRIX.INI", "; mine\r\n[Init]\r\nLanguage=1\r\nColour=blue\r\n");
    file.save();
    // Language changes in its place, the hand-made Colour line survives, and the new section goes
    // to the end after a blank line, with the CR LF line ends the file already uses.
    EXPECT_EQ(contentOf(path), "; mine\r\n[Init]\r\nLanguage=2\r\nColour=blue\r\n\r\n[Window]\r\nTop=-4\r\n");
    // A save with nothing written leaves the file alone.
    profile.write("TAMBRIX.INI", "changed");
    // The first save used up the pending writes; were they kept, Language and Top would turn up in
    // this text again.
    file.save();
    EXPECT_EQ(contentOf(path), "changed");
}

TEST(SettingsFile, BadFilesGiveDefaultsOrTheFirstMatchAndGetNoWorse) {
    const std::string megabyte(1 << 20, 'm');
    std::string duplicates;
    // The first entry has i = 0, hence Language 0 % 2 + 1 = 1 and /bin/0; the case expects these
    // two, so the first of the duplicates counts.
    for (int i = 0; i < 1000; ++i)
        duplicates +=
            "[Init]\nLanguage=" + std::to_string(i % 2 + 1) + "\nProgramm=/bin/" + std::to_string(i) + "\n";
    std::string tensOfMegabytes;
    while (tensOfMegabytes.size() < (30u << 20))
        tensOfMegabytes += "; a comment line of no interest to anybody reading this file\n";
    // Expected readings per content. A megabyte of text is cut to 254 characters. In the last case
    // the path ends at its zero byte, and the key with a zero byte in its name does not match,
    // which leaves the default 2; the s suffix keeps those bytes in the string.
    const struct {
        const char* name;
        std::string content;
        std::string programm;
        int language;
    } cases[] = {
        {"empty", "", "", 2},
        {"garbage", garbage(100000), "", 2},
        {"garbage then settings", garbage(5000) + "\n[Init]\nLanguage=1\n", "", 1},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF[Init]\r\nProgramm=/usr/bin/true\r\nLanguage=1\r\n",
         "/usr/bin/true", 1},
        {"LF", "[Init]\nProgramm=/usr/bin/true\nLanguage=1\n", "/usr/bin/true", 1},
        {"no final line end", "[Init]\nLanguage=1\nProgramm=/usr/bin/true", "/usr/bin/true", 1},
        {"lines of a megabyte", megabyte + "\n[Init]\nProgramm=" + megabyte + "\n" + megabyte,
         std::string(254, 'm'), 2},
        {"a thousand duplicate sections", duplicates, "/bin/0", 1},
        {"tens of megabytes", tensOfMegabytes + "[Init]\nLanguage=1\n", "", 1},
        {"zero bytes", "[Init]\nProgramm=/bin/\0true\nLanguage\0=1\n"s, "/bin/", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDirectory profile;
        const std::string path = profile.write("TAMBRIX.INI", c.content);
        platform::linuxos::AtomicProfileStore store;
        SettingsFile file(store, profile.path().string());
        EXPECT_EQ(file.text(settings::Programm), c.programm);
        EXPECT_EQ(file.number(settings::Language), c.language);
        EXPECT_EQ(file.number(settings::WindowWidth), 643);

        // Closing rewrites the keys it writes and nothing else.
        ProfileDocument expected(c.content);
        // The same edits go to a plain ProfileDocument in the same order, so any further change
        // that SettingsFile made to the file would show as a difference.
        for (const SettingKey& key : {settings::Programm, settings::Language, settings::WindowLeft}) {
            file.write(key, "7");
            expected.setValue(key.section, key.name, "7");
        }
        file.save();
        const std::string written = contentOf(path);
        // EXPECT_TRUE with the sizes keeps a failure from printing tens of megabytes.
        EXPECT_TRUE(written == expected.content())
            << written.size() << " bytes, not " << expected.content().size();
        // A new object has to take the value from the disk, whereas the one that wrote it could
        // answer from its own memory.
        EXPECT_EQ(SettingsFile(store, profile.path().string()).number(settings::WindowLeft), 7);
    }
}

TEST(SettingsFile, ADirectoryInItsPlaceGivesDefaultsAndStays) {
    testing::TempDirectory profile;
    fs::create_directories(profile.path() / "TAMBRIX.INI" / "inside");
    platform::linuxos::AtomicProfileStore store;
    SettingsFile file(store, profile.path().string());
    EXPECT_EQ(file.number(settings::Language), 2);
    file.write(settings::Language, 2);
    file.save();
    EXPECT_TRUE(fs::is_directory(profile.path() / "TAMBRIX.INI" / "inside"));
    // One entry means that the failed save left no temporary or lock file beside the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(profile.path()), fs::directory_iterator()), 1);
}

TEST(SettingsFile, TwoCopiesClosingAtOnceLeaveEachKeyWholeFromOneOfThem) {
    testing::TempDirectory profile;
    const std::string path = profile.write("TAMBRIX.INI", "; mine\n[Mine]\nKeep=this\n");
    const std::string values[2] = {"/usr/bin/first", "/usr/local/bin/the-second-copy"};
    pid_t copies[2];
    for (int copy = 0; copy < 2; ++copy) {
        copies[copy] = ::fork();
        // The child leaves through _exit, so it neither runs the test program's exit handlers nor
        // goes on with the remaining tests.
        if (copies[copy] == 0) {
            platform::linuxos::AtomicProfileStore store;
            for (int round = 0; round < 30; ++round) {
                // A new object each round, as if the program had been started again.
                SettingsFile file(store, profile.path().string());
                file.write(settings::Programm, values[copy]);
                for (const SettingKey& key : settings::ColumnWidths)
                    file.write(key, 100 * (copy + 1) + round);
                file.save();
            }
            ::_exit(0);
        }
    }
    // Both copies must have ended before the file is read, or the result could still change.
    for (pid_t copy : copies)
        ::waitpid(copy, nullptr, 0);
    const ProfileDocument result(contentOf(path));
    EXPECT_TRUE(result.content().starts_with("; mine\n[Mine]\nKeep=this\n"));
    const auto programm = result.value("Init", "Programm");
    EXPECT_TRUE(programm == values[0] || programm == values[1]) << result.content();
    for (const SettingKey& key : settings::ColumnWidths) {
        // The first copy writes 100 to 129, the second 200 to 229. A missing key counts as 0 and
        // fails. Each width is judged alone, so neighbouring columns may come from different
        // copies.
        const int width = std::stoi(result.value(key.section, key.name).value_or("0"));
        EXPECT_TRUE((width >= 100 && width < 130) || (width >= 200 && width < 230))
            << key.name << "=" << width;
    }
    // Each key is there once.
    EXPECT_EQ(result.content().find("Programm="), result.content().rfind("Programm="));
}

} // namespace
} // namespace tambrix::app
