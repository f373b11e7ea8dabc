#include "platform/linux/LocaleIntl.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <locale.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;

// The keys a locale gives, in one line for comparing: sShortDate|sDate|sTime|iTime|iTLZero|s1159|s2359.
std::string summary(const IntlSection& intl) {
    std::string text;
    for (const char* key : {"sShortDate", "sDate", "sTime", "iTime", "iTLZero", "s1159", "s2359"}) {
        const auto found = intl.find(key);
        text += (text.empty() ? "" : "|") + (found == intl.end() ? std::string("<none>") : found->second);
    }
    return text;
}

const std::string UsDefaults = "M/d/yy|/|:|0|0|AM|PM";

// Clears the locale variables, sets one of them for the test and puts the former values back afterwards.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const char* value, const char* variable = "LC_ALL") {
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv(variable, value, 1);
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

bool localeInstalled(const char* name) {
    const locale_t locale = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}

struct FormatCase {
    const char* what;
    LocaleTimeFormats formats;
    std::string expected;
};

TEST(IntlFromTimeFormats, TranslatesLocaleFormatsToIntlKeys) {
    const FormatCase cases[] = {
        {"German", {"%d.%m.%Y", "%T", "%I:%M:%S %p", "", ""}, "dd/MM/yyyy|.|:|1|1||"},
        {"US English", {"%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"}, "MM/dd/yyyy|/|:|0|1|AM|PM"},
        {"British English", {"%d/%m/%y", "%T", "", "am", "pm"}, "dd/MM/yy|/|:|1|1|am|pm"},
        {"%D and %R", {"%D", "%R", "", "", ""}, "MM/dd/yy|/|:|1|1||"},
        {"ISO date", {"%F", "%H.%M", "", "", ""}, "yyyy/MM/dd|-|.|1|1||"},
        {"text after the fields is kept", {"%Y. %m. %d.", "%H:%M:%S", "", "", ""}, "yyyy/MM/dd.|. |:|1|1||"},
        {"no leading zeros", {"%e.%-m.%Y", "%k,%M,%S", "", "", ""}, "d/M/yyyy|.|,|1|0||"},
        {"12 hours without zero", {"%-d/%_m/%y", "%l:%M:%S %p", "", "a", "p"}, "d/M/yy|/|:|0|0|a|p"},
        {"%r takes the 12-hour format",
         {"%d.%m.%Y", "%r", "%-I.%M %p", "vm", "nm"},
         "dd/MM/yyyy|.|.|0|0|vm|nm"},
        {"E and O modifiers and widths", {"%Od-%Om-%Ey", "%OH:%4M", "", "", ""}, "dd/MM/yy|-|:|1|1||"},
        {"month names become numbers", {"%d %b %Y", "%H:%M", "", "", ""}, "dd/MM/yyyy| |:|1|1||"},
        {"different separators stand as they are",
         {"%Y\xEB\x85\x84 %m\xEC\x9B\x94 %d\xEC\x9D\xBC", "%H\xEC\x8B\x9C %M\xEB\xB6\x84", "", "", ""},
         "yyyy\xEB\x85\x84 MM\xEC\x9B\x94 dd\xEC\x9D\xBC|/|\xEC\x8B\x9C |1|1||"},
        {"no separator at all", {"%Y%m%d", "%H%M", "", "", ""}, "yyyyMMdd|/||1|1||"},
        {"field letters in texts are dropped",
         {"day %d/%m/%Y", "%H:%M", "", "", ""},
         "a dd/MM/yyyy|/|:|1|1||"},
        {"date without year keeps the US date", {"%d.%m.", "%H:%M", "", "", ""}, "M/d/yy|/|:|1|1||"},
        {"time without hour keeps the US time", {"%d.%m.%Y", "%M:%S", "", "", ""}, "dd/MM/yyyy|.|:|0|0||"},
        {"%r naming itself does not recurse", {"%x", "%r", "%r", "", ""}, "M/d/yy|/|:|0|0||"},
        {"broken formats", {"%", "%", "", "", ""}, "M/d/yy|/|:|0|0||"},
        {"lone percent after fields", {"%d.%m.%Y%", "%H:%M%%", "", "", ""}, "dd/MM/yyyy%|.|:|1|1||"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(summary(IntlFromTimeFormats(c.formats)), c.expected);
    }
}

// A locale whose time formats repeat %r: fully written out, 128 repetitions would make billions of pieces.
TEST(IntlFromTimeFormats, RepeatedAmPmFormatsExpandWithinABound) {
    std::string repeated;
    for (int i = 0; i < 128; ++i)
        repeated += "%r";
    EXPECT_EQ(summary(IntlFromTimeFormats({"%d.%m.%Y", repeated, repeated + "%H.%M", "", ""})),
              "dd/MM/yyyy|.|.|1|1||");
    // Texts written out between the hour and the minutes become the separator: it stays within the bound.
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour += "%r";
    IntlSection intl = IntlFromTimeFormats({"%d.%m.%Y", "%H" + sixtyFour + "%M", "ab" + sixtyFour, "", ""});
    EXPECT_EQ(intl["iTime"], "1");
    EXPECT_LE(intl["sTime"].size(), 4096u);
    // When the hour lies beyond the bound, the time keeps the US defaults.
    EXPECT_EQ(summary(IntlFromTimeFormats({"%d.%m.%Y", repeated, repeated + "x", "", ""})),
              "dd/MM/yyyy|.|:|0|0||");
}

TEST(IntlFromLocale, CLocalesAndMissingLocalesGiveUsDefaults) {
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        const LocaleEnvironment environment(name);
        EXPECT_EQ(summary(IntlFromLocale()), UsDefaults) << name;
    }
}

TEST(IntlFromLocale, GermanLocaleFromLcTime) {
    if (!localeInstalled("de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const LocaleEnvironment environment("de_DE.UTF-8", "LC_TIME");
    ::setenv("LANG", "C", 1); // LC_TIME wins over LANG
    EXPECT_EQ(summary(IntlFromLocale()), "dd/MM/yyyy|.|:|1|1||");
}

TEST(IntlFromLocale, UsEnglishLocale) {
    if (!localeInstalled("en_US.UTF-8"))
        GTEST_SKIP() << "locale en_US.UTF-8 is not installed";
    const LocaleEnvironment environment("en_US.UTF-8");
    EXPECT_EQ(summary(IntlFromLocale()), "MM/dd/yyyy|/|:|0|1|AM|PM");
}

class ReadIntlSettingsTest : public ::testing::Test {
protected:
    void writeWinIni(const std::string& content) {
        std::ofstream(m_directory / "WIN.INI", std::ios::binary) << content;
    }

    LocaleEnvironment m_environment{"C"};
    const testing::TempDirectory m_temporary;
    const fs::path m_directory = m_temporary.path();
};

TEST_F(ReadIntlSettingsTest, TakesTheIntlSectionOfWinIniAsItStands) {
    writeWinIni("[windows]\nsDate=x\n\n[Intl]\nsShortDate=dd.MM.yy\nsDate=.\niTime=1\n");
    for (const std::string& directory : {m_directory.string(), m_directory.string() + "/"}) {
        const IntlSection intl = ReadIntlSettings(directory);
        EXPECT_EQ(summary(intl), "dd.MM.yy|.|<none>|1|<none>|<none>|<none>") << directory;
        EXPECT_EQ(intl.size(), 3u);
    }
}

TEST_F(ReadIntlSettingsTest, AnEmptyIntlSectionStaysEmpty) {
    writeWinIni("[intl]\n; nothing set\n");
    EXPECT_TRUE(ReadIntlSettings(m_directory.string()).empty());
}

TEST_F(ReadIntlSettingsTest, FallsBackToTheLocale) {
    EXPECT_EQ(summary(ReadIntlSettings(m_directory.string())), UsDefaults) << "no WIN.INI";
    EXPECT_EQ(summary(ReadIntlSettings("")), UsDefaults) << "no profile directory";
    writeWinIni("[windows]\nload=\n");
    EXPECT_EQ(summary(ReadIntlSettings(m_directory.string())), UsDefaults) << "WIN.INI without [intl]";
}

} // namespace
} // namespace tambrix::platform::linuxos
