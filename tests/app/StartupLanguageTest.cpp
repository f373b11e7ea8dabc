#include "app/StartupLanguage.h"

#include "support/TempDirectory.h"
#include "survey/RunTimeError.h"

#include <gtest/gtest.h>

namespace tambrix::app {
namespace {

TEST(SettingsNumber, WholeNumbersInDecimalAndHexadecimal) {
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"2", 2}, {"  -12", -12}, {"+7", 7}, {"$2", 2}, {"$ff", 255}, {"-$10", -16}, {"$FFFFFFFF", -1},
        {"", std::nullopt}, {"x", std::nullopt}, {"12a", std::nullopt}, {"1 ", std::nullopt},
        {"$", std::nullopt}, {"99999999999", std::nullopt}, {"2147483647", 2147483647LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsNumber(c.text), c.value) << c.text;
}

TEST(StartupLanguage, NormalisesTheSavedLanguage) {
    const struct {
        const char* file;
        int language;
    } cases[] = {
        {nullptr, 2}, {"[Init]\nLanguage=2\n", 2}, {"[Init]\nLanguage=1\n", 1}, {"[Init]\nLanguage=3\n", 1},
        {"[Init]\nLanguage=x\n", 1}, {"[Init]\nLanguage=\n", 1}, {"[Init]\nLanguage=$2\n", 2},
    };
    for (const auto& c : cases) {
        testing::TempDirectory profile;
        if (c.file)
            profile.write("TAMBRIX.INI", c.file);
        EXPECT_EQ(StartupLanguage(profile.path().string()), c.language) << (c.file ? c.file : "no file");
    }
    testing::TempDirectory profile;
    profile.write("TAMBRIX.INI", "[Init]\nLanguage=40000\n");
    EXPECT_THROW(StartupLanguage(profile.path().string()), RangeError);
}

} // namespace
} // namespace tambrix::app
