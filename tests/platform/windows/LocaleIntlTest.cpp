#include "platform/windows/LocaleIntl.h"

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
    EXPECT_EQ(WindowsServices(WindowsOptions{{}, profile.path().string(), {}, {}}).intlSection(), fromLocale);
    for (const char* key : {"sShortDate", "sDate", "sTime", "iTime", "iTLZero", "s1159", "s2359"})
        EXPECT_TRUE(fromLocale.contains(key)) << key;

    profile.write("WIN.INI", "[intl]\r\nsShortDate=dd.MM.yy\r\n");
    const IntlSection fromFile =
        WindowsServices(WindowsOptions{{}, profile.path().string(), {}, {}}).intlSection();
    EXPECT_EQ(fromFile, (IntlSection{{"sShortDate", "dd.MM.yy"}}));
}
