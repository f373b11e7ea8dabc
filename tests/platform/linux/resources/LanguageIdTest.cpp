/*
 * Checks the mapping from POSIX locale names to Windows language ids, including the fallbacks.
 */
#include "platform/linux/resources/LanguageId.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tambrix::platform::linuxos;

namespace {

TEST(LanguageIdForLocale, MapsLocaleNamesToWindowsLanguages) {
    // Encoding and modifier have no influence on the id. A known language with an unlisted region
    // takes the language's default, so de_BE gives 0x0407 like de, while C, POSIX, empty and
    // unknown names give US English, 0x0409.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"de_DE.UTF-8", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"de_CH", 0x0807},
        {"de", 0x0407},
        {"en_US.UTF-8", 0x0409},
        {"en_GB.ISO-8859-1", 0x0809},
        {"fr_FR@euro", 0x040C},
        {"fr_CA.UTF-8", 0x0C0C},
        {"pt_BR", 0x0416},
        {"pt_PT", 0x0816},
        {"ja_JP.eucJP", 0x0411},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_CN.GB18030", 0x0804},
        {"de_BE.UTF-8", 0x0407},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},
        {"", 0x0409},
        {"xx_YY.UTF-8", 0x0409},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(LanguageIdForLocale(locale), id) << locale;
}

} // namespace
