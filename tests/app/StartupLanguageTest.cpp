/*
 * Follows the saved language number to the language used at start-up. StartupLanguage reads it
 * from TAMBRIX.INI in the given directory and normalises it, while LanguageSetting shows the two
 * steps apart. 1 is German and 2 is English. Any other tested number reads as English before it is
 * normalised but becomes 1, German, afterwards, so the order of the two steps decides the result.
 */
#include "app/StartupLanguage.h"

#include "app/LanguageSetting.h"

#include "base/RunTimeError.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace tambrix::app {
namespace {

// No file means the default 2, English. A key that is there but unreadable, such as "x" or an
// empty value, is read as 0 instead, and 0 normalises to German. "$2" is hexadecimal for 2 and
// stays English.
TEST(StartupLanguage, NormalisesTheSavedLanguage) {
    const struct {
        const char* file;
        Language language;
    } cases[] = {
        {nullptr, Language::English},
        {"[Init]\nLanguage=2\n", Language::English},
        {"[Init]\nLanguage=1\n", Language::German},
        {"[Init]\nLanguage=3\n", Language::German},
        {"[Init]\nLanguage=x\n", Language::German},
        {"[Init]\nLanguage=\n", Language::German},
        {"[Init]\nLanguage=$2\n", Language::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        testing::TempDirectory profile;
        // A null pointer stands for no file at all, which is different from a file without a
        // usable value.
        if (c.file)
            profile.write("TAMBRIX.INI", c.file);
        EXPECT_EQ(StartupLanguage(profile.path().string()), c.language) << (c.file ? c.file : "no file");
    }
    testing::TempDirectory profile;
    // Normalising does not catch everything: 40000 is outside the 16-bit range, so reading it
    // already raises the error, and it reaches the caller of StartupLanguage.
    profile.write("TAMBRIX.INI", "[Init]\nLanguage=40000\n");
    EXPECT_THROW(StartupLanguage(profile.path().string()), RangeError);
}

// language() looks at the raw value and takes only 1 for German. normalised() gives a new setting
// with 1 or 2 in it. For 3 the first says English while the second holds 1, which is German.
TEST(LanguageSetting, EveryValueButOneReadsAsEnglishUntilStartUpNormalisesIt) {
    const struct {
        int value;
        Language language;
        int normalised;
    } cases[] = {
        {1, Language::German, 1},  {2, Language::English, 2},  {0, Language::English, 1},
        {3, Language::English, 1}, {-1, Language::English, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const LanguageSetting setting(c.value);
        EXPECT_EQ(setting.language(), c.language);
        EXPECT_EQ(setting.normalised().value(), c.normalised);
    }
    EXPECT_EQ(LanguageSetting().language(), Language::English); // before the settings are read
    EXPECT_EQ(LanguageSetting::of(Language::German).value(), 1);
    EXPECT_EQ(LanguageSetting::of(Language::English).value(), 2);
}

} // namespace
} // namespace tambrix::app
