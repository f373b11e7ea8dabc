/*
 * Checks how a JSON text becomes a World, and which texts are refused. ParseWorld takes the text
 * and a name that begins its error messages, followed in most cases by the path of the field at
 * fault, such as modules[0].usage. The tables of refused and accepted texts belong together: they
 * mark both sides of the same limits for number forms, dates and the intl formats. LoadWorldFile
 * appears once, for a file that cannot be opened.
 */
#include "platform/simulated/WorldFile.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tambrix::platform::simulated {
namespace {

TEST(WorldFile, ReadsEveryFieldAndConvertsTexts) {
    // The pattern dd.MM.yy needs sDate "." beside it; with the default "/" the text would be
    // refused. The unknown key somethingNew must be passed over without an error.
    const World world = ParseWorld(R"({
        "intl": {"sShortDate": "dd.MM.yy", "sDate": ".", "iTime": "1", "s1159": "vorm."},
        "currentDirectory": "C:\\WINDOWS", "drives": ["a", "C"], "directories": ["C:\\"],
        "modules": [{"handle": 256, "name": "KERNEL", "usage": 31, "path": "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE",
                     "unloadAfterDispatches": 4}],
        "tasks": [{"module": 512, "name": "PROGMAN"}],
        "files": [{"path": "C:\\GRÖSSE.DLL", "size": 75490, "stamp": 406425600, "hidden": true,
                   "version": "0a0B"}],
        "programs": [{"path": "C:\\APPS\\EDIT.EXE", "onStart": {"load": [{"handle": 768, "name": "EDIT"}],
                      "use": [{"handle": 256, "count": 2}], "tasks": [{"module": 768, "name": "EDIT"}]}}],
        "today": "2026-12-22", "somethingNew": 1})",
                                   "w.json");
    EXPECT_EQ(world.intl.at("s1159"), "vorm.");
    // Given as "a" and "C": drive letters are stored as capitals.
    EXPECT_EQ(world.drives, (std::vector<char>{'A', 'C'}));
    EXPECT_EQ(world.modules[0].usage, 31);
    EXPECT_EQ(world.modules[0].unloadAfterDispatches, 4);
    // The JSON is UTF-8, where Ö takes two bytes; the World holds Windows-1252, where it is the
    // single byte D6. The escape ends before the S because that is no hexadecimal digit.
    EXPECT_EQ(world.files[0].path, "C:\\GR\xD6SSE.DLL");
    // Each pair of digits gives one byte, in either letter case, which is why an odd number of
    // digits is refused in the table further down.
    EXPECT_EQ(world.files[0].version, (std::vector<std::uint8_t>{0x0A, 0x0B}));
    EXPECT_TRUE(world.files[0].hidden);
    EXPECT_EQ(world.programs[0].use[0].count, 2);
    EXPECT_EQ(world.programs[0].load[0].name, "EDIT");
}

TEST(WorldFile, EmptyObjectIsAnEmptyMachine) {
    const World world = ParseWorld("{}", "w.json");
    // No key is required, and a missing current directory becomes the root of C.
    EXPECT_EQ(world.currentDirectory, "C:\\");
    EXPECT_TRUE(world.modules.empty());
}

TEST(WorldFile, BadFieldsAreNamed) {
    // Each message is only the beginning of the expected text, so a row can stop at the field's
    // name or go on to the full reason. In the row with "vorm." and "nachm.", midnight is written
    // "12:00 vo": the marker is cut to two letters and no longer matches s1159 when read back. The
    // afternoon marker is too long as well, so neither half of the day can be read.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"{", "w.json: not valid JSON"},
        {"[]", "w.json: top level: expected an object"},
        {R"({"modules": [{"usage": 70000}]})",
         "w.json: modules[0].usage: expected a whole number from 0 to 65535"},
        {R"({"modules": [{"handle": -1}]})", "w.json: modules[0].handle:"},
        {R"({"modules": {}})", "w.json: modules: expected an array"},
        {R"({"files": [{"path": 5}]})", "w.json: files[0].path: expected a string"},
        {R"({"files": [{"version": "abc"}]})", "w.json: files[0].version: expected an even number"},
        {R"({"files": [{"version": "zz"}]})", "w.json: files[0].version: expected hexadecimal digits"},
        {R"({"files": [{"hidden": 1}]})", "w.json: files[0].hidden: expected true or false"},
        {R"({"files": [{"stamp": 1.5}]})", "w.json: files[0].stamp:"},
        {R"({"tasks": [{"name": "日本"}]})", "w.json: tasks[0].name: holds a character that Windows-1252"},
        {R"({"drives": ["CD"]})", "w.json: drives[0]: expected a drive letter"},
        {R"({"currentDirectory": "WINDOWS"})", "w.json: currentDirectory:"},
        {R"({"intl": {"iTime": 1}})", "w.json: intl.iTime: expected a string"},
        {R"({"programs": [{"onStart": {"use": [{"count": "1"}]}}]})",
         "w.json: programs[0].onStart.use[0].count:"},
        {R"({"today": "22.12.2026"})", "w.json: today:"},
        {R"({"today": "2024-13-45"})", "w.json: today: expected a date of the calendar written YYYY-MM-DD"},
        {R"({"today": "2023-02-29"})", "w.json: today:"},
        // Formats under which no file date or time can be read back, so that every check would fail.
        {R"({"intl": {"sShortDate": ""}})",
         R"(w.json: intl.sShortDate: a date written with it cannot be read back (1980-01-01 as "", sDate "/"))"},
        // The date separator is sDate, not the dot of the pattern.
        {R"({"intl": {"sShortDate": "dd.MM.yy"}})",
         R"(w.json: intl.sShortDate: a date written with it cannot be read back (1980-01-01 as "01.01.80", sDate "/"))"},
        {R"({"intl": {"sShortDate": "dddd"}})", "w.json: intl.sShortDate: a date written with it"},
        {R"({"intl": {"sShortDate": "yyyy"}})", "w.json: intl.sShortDate: a date written with it"},
        {R"({"intl": {"sDate": ""}})", "w.json: intl.sDate: a date written with it"},
        {R"({"intl": {"sDate": "7"}})", "w.json: intl.sDate: a date written with it"},
        {R"({"intl": {"sTime": ""}})", "w.json: intl.sTime: a time written with it"},
        {R"({"intl": {"iTime": "0", "s1159": "vorm.", "s2359": "nachm."}})",
         R"(w.json: intl.s1159: a time written with it cannot be read back (00:00 as "12:00 vo"))"},
        {R"({"intl": {"s1159": ":x", "s2359": ":x"}})", "w.json: intl.s1159: a time written with it"},
        // A key given twice, which JSON readers would take in different ways.
        {R"({"drives": ["C"], "drives": ["A"]})", "w.json: drives: given twice; each key may appear once"},
        {R"({"intl": {"sDate": ".", "sDate": "/"}})", "w.json: intl.sDate: given twice"},
        {R"({"modules": [{"handle": 1, "handle": 2}]})", "w.json: modules[0].handle: given twice"},
        {R"({"programs": [{}, {"onStart": {"use": [{}, {"count": 1, "count": 1}]}}]})",
         "w.json: programs[1].onStart.use[1].count: given twice"},
        // A whole number by its value, whatever its form, within the field's range.
        {R"({"modules": [{"usage": 65536.0}]})",
         "w.json: modules[0].usage: expected a whole number from 0 to 65535"},
        {R"({"modules": [{"usage": 1e300}]})", "w.json: modules[0].usage: expected a whole number"},
        {R"({"modules": [{"usage": -0.5}]})", "w.json: modules[0].usage: expected a whole number"},
        // Numbers beyond a double's range are valid JSON that the library refuses with another error.
        {R"({"files":[{"path":"C:\\A.DLL","size":1e309}]})", "w.json: holds a number too large to read"},
        {"6e744", "w.json: holds a number too large to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ParseWorld(c.json, "w.json");
            ADD_FAILURE() << "accepted";
        } catch (const WorldFileError& error) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the error begins with the message.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
    // A file that cannot be opened gives the same exception type as a bad text, so a caller needs
    // one handler for both.
    EXPECT_THROW(LoadWorldFile("/nonexistent/world.json"), WorldFileError);
}

TEST(WorldFile, FormatsThatReadBackAndDatesOfTheCalendarAreTaken) {
    // Formats are refused only when nothing written with them reads back. The marker "vorm." is
    // accepted here because s2359 keeps its default and afternoon times still work; together with
    // "nachm." it is refused in the table above. 2024-02-29 is taken because 2024 is a leap year,
    // while 2023-02-29 is refused.
    for (const char* json : {
             R"({"intl": {"sShortDate": "d/m", "sDate": "-"}, "today": "2024-02-29"})",
             R"({"intl": {"sShortDate": "yyyy.MM.dd", "sDate": "."}})",
             R"({"intl": {"sShortDate": "dd.MM.yyyy", "sDate": ".", "sTime": ".", "iTime": "1"}})",
             R"({"intl": {"iTime": "0", "s1159": "", "s2359": "PM"}})",
             // Only morning, or only afternoon, times fail: a check of a file from the other half works.
             R"({"intl": {"iTime": "0", "s1159": "VORMITTAG", "s2359": "pm"}})",
             R"({"intl": {"iTime": "0", "s1159": "vorm."}})",
             R"({"intl": {"s2359": ":x"}})",
             R"({"intl": {"sShortDate": "yy/d/m"}})", // some dates read back, others not
             // Keys of the same name in different objects.
             R"({"modules": [{"handle": 1}, {"handle": 2}], "tasks": [{"module": 1}, {"module": 1}]})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_NO_THROW(ParseWorld(json, "w.json"));
    }
}

TEST(WorldFile, AWholeNumberIsTakenByItsValueHoweverItIsWritten) {
    // 65535 is the highest value the field takes, written as an integer, with a fraction of zero
    // and with an exponent. Negative zero counts as 0, although -1 and -0.5 are refused.
    const struct {
        const char* usage;
        std::uint16_t value;
    } cases[] = {{"65535", 65535}, {"65535.0", 65535}, {"6.5535e4", 65535},
                 {"-0", 0},        {"-0.0", 0},        {"0e5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        // The number is put into the JSON as text, so that the parser sees exactly the form in the
        // table.
        const World world =
            ParseWorld(std::string(R"({"modules": [{"handle": 1, "usage": )") + c.usage + "}]}", "w.json");
        // Fatal, since the next line reads the first module.
        ASSERT_EQ(world.modules.size(), 1u);
        EXPECT_EQ(world.modules[0].usage, c.value);
    }
}

TEST(WorldFile, AFileWithoutAStampDatesFromTheFirstDosDay) {
    const World world = ParseWorld(R"({"files": [{"path": "C:\\A.DLL"}]})", "w.json");
    ASSERT_EQ(world.files.size(), 1u);
    // The high half, 0x0021, is the DOS date: year 0 counted from 1980 in the top seven bits,
    // month 1 (0x20) and day 1. The low half is the time, zero for midnight. A stamp of plain 0
    // would have month 0 and day 0, which is no date.
    EXPECT_EQ(world.files[0].stamp, 0x00210000u); // 1 January 1980, 00:00:00
}

} // namespace
} // namespace tambrix::platform::simulated
