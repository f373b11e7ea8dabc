#include "platform/linux/LocaleIntl.h"

#include "base/TextEncoding.h"
#include "formats/DateTimeFormats.h"
#include "platform/kit/ProfileFile.h"
#include "support/CompiledLocales.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The C library's newlocale() never frees the list it makes of LOCPATH's directories (a small block each
// call); the test of compiled locales sets LOCPATH, so the leak checker is told that this leak is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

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
        {"blanks after the fields are kept",
         {"%d. %m. %Y ", "%H:%M:%S", "", "", ""},
         "dd/MM/yyyy |. |:|1|1||"},
        {"no leading zeros", {"%e.%-m.%Y", "%k,%M,%S", "", "", ""}, "d/M/yyyy|.|,|1|0||"},
        {"12 hours without zero", {"%-d/%_m/%y", "%l:%M:%S %p", "", "a", "p"}, "d/M/yy|/|:|0|0|a|p"},
        {"%r takes the 12-hour format",
         {"%d.%m.%Y", "%r", "%-I.%M %p", "vm", "nm"},
         "dd/MM/yyyy|.|.|0|0|vm|nm"},
        {"E and O modifiers and widths", {"%Od-%Om-%Ey", "%OH:%4M", "", "", ""}, "dd/MM/yy|-|:|1|1||"},
        {"month names become numbers", {"%d-%b-%Y", "%H:%M", "", "", ""}, "dd/MM/yyyy|-|:|1|1||"},
        {"century and two-digit year are the whole year",
         {"%C%y/%m/%d", "%H:%M", "", "", ""},
         "yyyy/MM/dd|/|:|1|1||"},
        {"date without year keeps the US date", {"%d.%m.", "%H:%M", "", "", ""}, "M/d/yy|/|:|1|1||"},
        {"time without hour keeps the US time",
         {"%d.%m.%Y", "%M:%S", "", "AM", "PM"},
         "dd/MM/yyyy|.|:|0|0|AM|PM"},
        {"%r naming itself does not recurse", {"%x", "%r", "%r", "a", "p"}, "M/d/yy|/|:|0|0|a|p"},
        {"broken formats", {"%", "%", "", "a", "p"}, "M/d/yy|/|:|0|0|a|p"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(summary(IntlFromTimeFormats(c.formats)), c.expected) << c.what;
}

// Formats of the C library's locales whose own pattern does not fit the file date or time field (15 and 8
// bytes) whole or cannot be read back from it: the read back failed and ended every check, or (a designator
// cut away whole) lost the afternoon's twelve hours, or the field showed the locale's text cut short.
TEST(IntlFromTimeFormats, FormatsThatDoNotReadBackFallBackToNumbers) {
    const FormatCase cases[] = {
        // The short time would end these at the minutes' number, without their word (分, 분): "20時14".
        {"ja_JP: texts between the fields, too long",
         {"%Y年%m月%d日", "%H時%M分%S秒", "%p%I時%M分%S秒", "午前", "午後"},
         "yyyy/MM/dd|/|:|1|1|午前|午後"},
        {"ko_KR",
         {"%Y년 %m월 %d일", "%H시 %M분 %S초", "%p %I시 %M분 %S초", "오전", "오후"},
         "yyyy/MM/dd|/|:|1|1|오전|오후"},
        {"zh_HK: a designator that does not fit",
         {"%Y年%m月%d日 %A", "%p %I時%M分%S秒 %Z", "%p %I:%M:%S", "上午", "下午"},
         "yyyy/MM/dd|/|:|1|1|上午|下午"},
        {"a word of the minutes that would fit", {"%d.%m.%Y", "%Hh%Mm", "", "", ""}, "dd/MM/yyyy|.|:|1|1||"},
        {"a word of the minutes on the 12-hour clock",
         {"%d.%m.%Y", "%I時%M分 %p", "", "a", "p"},
         "dd/MM/yyyy|.|:|0|1|a|p"},
        {"a date cut in its field that would read back",
         {"%Y-%m-%d   日", "%H:%M", "", "", ""},
         "yyyy/MM/dd|-|:|1|1||"},
        {"ar_SA: weekday before, blanks between",
         {"%A %e %B %Y", "%k:%M:%S", "%k:%M:%S", "", ""},
         "d/MM/yyyy|/|:|1|0||"},
        {"ar_EG: the month's name becomes its number; the 12-hour clock stays (\"08:14 م\" fits whole)",
         {"%d %b, %Y", "%Z %I:%M:%S %p", "%Z %I:%M:%S %p", "ص", "م"},
         "dd/MM/yyyy|/|:|0|1|ص|م"},
        {"my_MM: century and year, a weekday after",
         {"%OC%Oy %b %Od %A", "%OI:%OM:%OS %p", "%OI:%OM:%OS %p", "နံနက်", "ညနေ"},
         "yyyy/MM/dd|/|:|1|1|နံနက်|ညနေ"},
        {"am_ET: designators cut by the time field",
         {"%d/%m/%Y", "%l:%M:%S %p", "%l:%M:%S %p", "ጡዋት", "ከሰዓት"},
         "dd/MM/yyyy|/|:|1|0|ጡዋት|ከሰዓት"},
        {"el_GR", {"%d/%m/%Y", "%r", "%I:%M:%S %p", "πμ", "μμ"}, "dd/MM/yyyy|/|:|1|1|πμ|μμ"},
        {"hi_IN: a designator cut away whole",
         {"%-d/%-m/%y", "%I:%M:%S %p %Z", "%I:%M:%S %p %Z", "पूर्वाह्न", "अपराह्न"},
         "d/M/yy|/|:|1|1|पूर्वाह्न|अपराह्न"},
        {"12-hour clock without designators", {"%m/%d/%y", "%r", "", "", ""}, "MM/dd/yy|/|:|1|1||"},
        {"ce_RU: an order the reading does not know", {"%Y.%d.%m", "%T", "", "", ""}, "yyyy/MM/dd|.|:|1|1||"},
        {"lv_LV: a text after the fields", {"%Y.%m.%d.", "%T", "", "", ""}, "yyyy/MM/dd|.|:|1|1||"},
        {"nb_NO: separator with a blank, then a blank",
         {"%d. %b %Y", "kl. %H.%M %z", "", "", ""},
         "dd/MM/yyyy|.|.|1|1||"},
        {"ug_CN: a text before the fields", {"%a، %d-%m-%Y", "%T", "%T", "", ""}, "dd/MM/yyyy|-|:|1|1||"},
        {"eu_ES", {"%a, %Y.eko %bren %da", "%T", "", "", ""}, "yyyy/MM/dd|/|:|1|1||"},
        {"bo_CN: a time separator that does not fit",
         {"པསྱི་ལོ%yཟལ%mཚེས%d", "ཆུ་ཚོད%Hཀསར་མ%Mཀསར་ཆ%S", "ཆུ་ཚོད%Iཀསར་མ%Mཀསར་ཆ%S %p", "ངས་ཆ", "ཕྱི་ཆ"},
         "yy/MM/dd|/|:|1|1|ངས་ཆ|ཕྱི་ཆ"},
        {"no separator at all", {"%Y%m%d", "%H%M", "", "", ""}, "yyyy/MM/dd|/|:|1|1||"},
        {"lone percent after the fields", {"%d.%m.%Y%", "%H:%M%%", "", "", ""}, "dd/MM/yyyy|.|:|1|1||"},
        {"a field letter after the fields", {"%d/%m/%Y today", "%H:%M", "", "", ""}, "dd/MM/yyyy|/|:|1|1||"},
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
    EXPECT_EQ(summary(IntlFromTimeFormats({"%d.%m.%Y", repeated, repeated + "x", "a", "p"})),
              "dd/MM/yyyy|.|:|0|0|a|p");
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

using testing::CompiledLocales;
using testing::LocaleSource;
using testing::LocaleSources;

// Sets an environment variable for the test and puts the former value back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The first date or time that, written as a check writes it into the file date or time field (cut to the
// field's length), does not read back as the grid fill reads it: every day of a leap year and of a common
// year, the first and last day of each year a file date can have (1980 to 2107) and every minute of a day.
// A two-digit year reads back as the same last two digits (29 February 2024 as of 1924, also a leap year).
// nullopt when all read back.
std::optional<std::string> firstThatDoesNotReadBack(const IntlSection& intl) {
    const DateTimeFormats formats(intl);
    std::vector<CalendarDate> dates;
    for (const int year : {2024, 2026})
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInMonth(year, month); ++day)
                dates.push_back({year, month, day});
    for (int year = 1980; year <= 2107; ++year) {
        dates.push_back({year, 1, 1});
        dates.push_back({year, 12, 31});
    }
    for (const CalendarDate& date : dates) {
        const std::string text =
            CutText(formats.shortDateText(date), FileDateFieldLength, TextEncoding::Utf8);
        const std::optional<CalendarDate> read = formats.readDate(text, 0);
        if (!read || read->month != date.month || read->day != date.day ||
            read->year % 100 != date.year % 100)
            return "date '" + text + "'";
    }
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const TimeOfDay time{minute / 60, minute % 60, 0};
        const std::string text =
            CutText(formats.shortTimeText(time), FileTimeFieldLength, TextEncoding::Utf8);
        if (formats.readTime(text) != time)
            return "time '" + text + "'";
    }
    return std::nullopt;
}

// Locales compiled from the C library's sources: the file dates and times of a check under each read back,
// and the settings are those expected (the locales whose dates and times read back before keep theirs).
// With TAMBRIX_EVERY_LOCALE set, every locale of the sources' list of supported ones is tried as well.
TEST(IntlFromLocale, DatesAndTimesOfEveryLocaleReadBack) {
    if (!testing::LocalesCanBeCompiled())
        GTEST_SKIP() << "the locale sources (Debian package locales) or localedef are missing";
    struct Row {
        LocaleSource locale;
        std::string expected;
    };
    std::vector<Row> rows = {
        // Locales whose dates and times read back already: unchanged.
        {{"de_DE", "UTF-8"}, "dd/MM/yyyy|.|:|1|1||"},
        {{"de_DE", "ISO-8859-1"}, "dd/MM/yyyy|.|:|1|1||"},
        {{"en_US", "UTF-8"}, "MM/dd/yyyy|/|:|0|1|AM|PM"},
        {{"en_GB", "UTF-8"}, "dd/MM/yy|/|:|1|1|am|pm"},
        {{"fr_FR", "UTF-8"}, "dd/MM/yyyy|/|:|1|1||"},
        {{"fi_FI", "UTF-8"}, "dd/MM/yyyy|.|.|1|1||"},
        {{"hu_HU", "UTF-8"}, "yyyy/MM/dd|-|:|1|1||"},
        {{"ru_RU", "UTF-8"}, "dd/MM/yyyy|.|:|1|1||"},
        {{"tr_TR", "UTF-8"}, "dd/MM/yyyy|-|:|1|1|ÖÖ|ÖS"},
        {{"th_TH", "UTF-8"}, "dd/MM/yy|/|:|1|1|AM|PM"},
        {{"fa_IR", "UTF-8"}, "yy/MM/dd|/|:|1|1||"},
        // Locales whose own patterns do not fit the fields or do not read back.
        {{"ja_JP", "UTF-8"}, "yyyy/MM/dd|/|:|1|1|午前|午後"},
        {{"ja_JP", "EUC-JP"}, "yyyy/MM/dd|/|:|1|1|午前|午後"},
        {{"zh_CN", "UTF-8"}, "yyyy/MM/dd|/|:|1|1|上午|下午"},
        {{"zh_TW", "BIG5"}, "yyyy/MM/dd|/|:|1|1|上午|下午"},
        {{"zh_HK", "UTF-8"}, "yyyy/MM/dd|/|:|1|1|上午|下午"},
        {{"ko_KR", "UTF-8"}, "yyyy/MM/dd|/|:|1|1|오전|오후"},
        {{"ar_SA", "UTF-8"}, "d/MM/yyyy|/|:|1|0||"},
        {{"ar_EG", "UTF-8"}, "dd/MM/yyyy|/|:|0|1|ص|م"},
        {{"my_MM", "UTF-8"}, "yyyy/MM/dd|/|:|1|1|နံနက်|ညနေ"},
        {{"am_ET", "UTF-8"}, "dd/MM/yyyy|/|:|1|0|ጡዋት|ከሰዓት"},
        {{"el_GR", "UTF-8"}, "dd/MM/yyyy|/|:|1|1|πμ|μμ"},
        {{"hi_IN", "UTF-8"}, "d/M/yy|/|:|1|1|पूर्वाह्न|अपराह्न"},
        {{"lv_LV", "UTF-8"}, "yyyy/MM/dd|.|:|1|1||"},
        {{"nb_NO", "UTF-8"}, "dd/MM/yyyy|.|.|1|1||"},
        {{"is_IS", "UTF-8"}, "d/MM/yyyy|.|:|1|1|fh|eh"},
        {{"ce_RU", "UTF-8"}, "yyyy/MM/dd|.|:|1|1||"},
        {{"sr_RS@latin", "UTF-8"}, "dd/MM/yyyy|.|:|1|1||"},
        {{"bo_CN", "UTF-8"}, "yy/MM/dd|/|:|1|1|ངས་ཆ|ཕྱི་ཆ"},
    };
    if (std::getenv("TAMBRIX_EVERY_LOCALE")) {
        std::ifstream supported(LocaleSources.parent_path() / "SUPPORTED");
        for (std::string name, charmap; supported >> name >> charmap;) {
            const std::size_t dot = name.find('.'), at = name.find('@');
            std::string source = name.substr(0, std::min(dot, at));
            if (at != std::string::npos)
                source += name.substr(at);
            rows.push_back({{source, charmap}, ""});
        }
    }
    std::vector<LocaleSource> locales;
    for (const Row& row : rows)
        locales.push_back(row.locale);
    const CompiledLocales compiled(locales);
    const ScopedVariable localePath("LOCPATH", compiled.path().string());

    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale.name());
        ASSERT_TRUE(compiled.has(row.locale)) << "localedef failed";
        const LocaleEnvironment environment(row.locale.name().c_str());
        const IntlSection intl = IntlFromLocale();
        if (!row.expected.empty()) {
            EXPECT_EQ(summary(intl), row.expected);
        }
        EXPECT_EQ(firstThatDoesNotReadBack(intl), std::nullopt);
    }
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

// WIN.INI is read as TAMBRIX.INI is: only a regular file, without waiting for a writer, and no more than a
// settings file may hold. A link to /dev/zero would otherwise be read until memory runs out, a FIFO would
// stop every check, and a file of gigabytes would be read whole. Each read runs in a child process that an
// alarm ends, so that a read that blocks fails instead of stopping the test.
TEST_F(ReadIntlSettingsTest, OnlyARegularFileOfAtMostTheSettingsLimitIsRead) {
    const fs::path winIni = m_directory / "WIN.INI";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string expected;
    } cases[] = {
        {"a regular file", [&] { writeWinIni("[intl]\nsDate=-\n"); },
         "<none>|-|<none>|<none>|<none>|<none>|<none>"},
        {"a link to a regular file",
         [&] {
             std::ofstream(m_directory / "real.ini", std::ios::binary) << "[intl]\nsDate=-\n";
             fs::create_symlink("real.ini", winIni);
         },
         "<none>|-|<none>|<none>|<none>|<none>|<none>"},
        {"a FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(winIni.c_str(), 0600), 0); }, UsDefaults},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", winIni); }, UsDefaults},
        {"larger than a settings file may be",
         [&] {
             writeWinIni("[intl]\nsDate=-\n");
             fs::resize_file(winIni, kit::kLargestProfileFile + 1);
         },
         UsDefaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(winIni, ignored);
        fs::remove(m_directory / "real.ini", ignored);
        c.make();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            ::_exit(summary(ReadIntlSettings(m_directory.string())) == c.expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "another result");
    }
}

} // namespace
} // namespace tambrix::platform::linuxos
