/*
 * Checks how the [intl] settings for dates and times come about. One test is a plain conversion:
 * locale texts go in and a section of keys and values comes out. The others build WindowsServices
 * on a temporary profile directory, where the section comes from the locale if there is no WIN.INI
 * and from WIN.INI if that has one. A section whose dates or times cannot be read back makes the
 * constructor throw.
 */
#include "platform/windows/LocaleIntl.h"

#include "platform/SettingsFileError.h"
#include "platform/windows/WindowsServices.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace tambrix::platform;
using namespace tambrix::platform::windows;

TEST(WindowsLocaleIntl, LocaleTextsBecomeTheIntlKeys) {
    struct Row {
        const char* name;
        LocaleDateTimeTexts texts;
        IntlSection expected;
    };
    // The date's separator moves to sDate and the pattern is kept with slashes: dd.MM.yyyy gives
    // dd/MM/yyyy and a dot. In the third row the day name and the quoted literal drop out and MMM
    // becomes MM, which leaves yyyy/MM/dd.
    const Row rows[] = {
        {"en-US",
         {"M/d/yyyy", ":", "0", "0", "AM", "PM"},
         {{"sShortDate", "M/d/yyyy"},
          {"sDate", "/"},
          {"sTime", ":"},
          {"iTime", "0"},
          {"iTLZero", "0"},
          {"s1159", "AM"},
          {"s2359", "PM"}}},
        {"de-DE",
         {"dd.MM.yyyy", ":", "1", "1", "", ""},
         {{"sShortDate", "dd/MM/yyyy"},
          {"sDate", "."},
          {"sTime", ":"},
          {"iTime", "1"},
          {"iTLZero", "1"},
          {"s1159", ""},
          {"s2359", ""}}},
        {"ISO with a quoted literal, a day name and a month name",
         {"ddd', 'yyyy-MMM-dd", ".", "1", "0", "", ""},
         {{"sShortDate", "yyyy/MM/dd"},
          {"sDate", "-"},
          {"sTime", "."},
          {"iTime", "1"},
          {"iTLZero", "0"},
          {"s1159", ""},
          {"s2359", ""}}},
        // A designator that does not fit the time field gives the 24-hour clock instead.
        {"a long designator",
         {"d/M/yy", ":", "0", "0", "vormittags", "nachmittags"},
         {{"sShortDate", "d/M/yy"},
          {"sDate", "/"},
          {"sTime", ":"},
          {"iTime", "1"},
          {"iTLZero", "0"},
          {"s1159", "vormittags"},
          {"s2359", "nachmittags"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IntlFromLocaleTexts(row.texts), row.expected);
    }
}

TEST(WindowsLocaleIntl, ServicesTakeTheUsersLocaleUnlessWinIniHasAnIntlSection) {
    const tambrix::testing::TempDirectory profile;
    const IntlSection fromLocale = IntlFromLocaleTexts(UserLocaleTexts());
    // The profile directory is still empty at this point, so it has no WIN.INI and the locale
    // decides.
    EXPECT_EQ(WindowsServices(WindowsOptions{{}, profile.path().string(), {}, {}}).intlSection(), fromLocale);
    for (const char* key : {"sShortDate", "sDate", "sTime", "iTime", "iTLZero", "s1159", "s2359"})
        EXPECT_TRUE(fromLocale.contains(key)) << key;

    profile.write("WIN.INI", "[intl]\r\nsShortDate=dd.MM.yy\r\nsDate=.\r\n");
    const IntlSection fromFile =
        WindowsServices(WindowsOptions{{}, profile.path().string(), {}, {}}).intlSection();
    // The file's section replaces the locale's as a whole: keys it lacks, such as sTime, are not
    // filled in from the locale.
    EXPECT_EQ(fromFile, (IntlSection{{"sShortDate", "dd.MM.yy"}, {"sDate", "."}}));
}

TEST(WindowsLocaleIntl, WinIniWhoseDatesOrTimesDoNotReadBackIsRefusedNamingTheFileAndTheKey) {
    struct Row {
        const char* section;
        const char* problem; // after "FILE: "; empty where the section is taken
    };
    // With sTime=5 midnight is written as 12, 5, 00 and am, which run together as 12500 am, so the
    // hour can no longer be told from the minute.
    const Row rows[] = {
        // The short date's own separators without the sDate that reads them back.
        {"sShortDate=dd.MM.yyyy",
         R"([intl] sShortDate: a date written with it cannot be read back (1980-01-01 as "01.01.1980", sDate "/"))"},
        {"sShortDate=dd.MM.yyyy\r\nsDate=.", ""},
        {"sTime=5", R"([intl] sTime: a time written with it cannot be read back (00:00 as "12500 am"))"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        const tambrix::testing::TempDirectory profile;
        const std::string file = profile.write("WIN.INI", std::string("[intl]\r\n") + row.section + "\r\n");
        const WindowsOptions options{{}, profile.path().string(), {}, {}};
        if (*row.problem == '\0') {
            EXPECT_NO_THROW(WindowsServices{options});
            continue;
        }
        try {
            WindowsServices services(options);
            ADD_FAILURE() << "taken";
        } catch (const SettingsFileError& error) {
            EXPECT_EQ(error.what(), file + ": " + row.problem);
        }
    }
}
