#include "app/StartupLanguage.h"

#include "base/RunTimeError.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace tambrix::app {
namespace {

TEST(StartupLanguage, NormalisesTheSavedLanguage) {
    const struct {
        const char* file;
        int language;
    } cases[] = {
        {nullptr, 2},
        {"[Init]\nLanguage=2\n", 2},
        {"[Init]\nLanguage=1\n", 1},
        {"[Init]\nLanguage=3\n", 1},
        {"[Init]\nLanguage=x\n", 1},
        {"[Init]\nLanguage=\n", 1},
        {"[Init]\nLanguage=$2\n", 2},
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
