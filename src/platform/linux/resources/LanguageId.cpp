/*
 * Turns a locale name into a language id by up to two table lookups: language and country
 * together, then the language alone, with US English as the last resort. The name is cut into
 * parts and its letter case is normalized before either lookup, because the tables are compared
 * exactly.
 */
#include "platform/linux/resources/LanguageId.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::uint16_t kUsEnglish = 0x0409;

struct LocaleLanguage {
    // Lowercase language, joined by "_" to an uppercase country in the country table; an entry
    // spelled otherwise would never match.
    std::string_view name;
    std::uint16_t id;
};

// Language and country, where the country makes a difference.
constexpr LocaleLanguage kCountryLanguages[] = {
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de_LI", 0x1407}, {"de_LU", 0x1007}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en_GB", 0x0809}, {"en_IE", 0x1809}, {"en_IN", 0x4009}, {"en_NZ", 0x1409},
    {"en_ZA", 0x1C09}, {"es_AR", 0x2C0A}, {"es_MX", 0x080A}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"it_CH", 0x0810}, {"nl_BE", 0x0813}, {"pt_PT", 0x0816},
    {"sv_FI", 0x081D}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_TW", 0x0404},
};

// A language alone: its main variant, also for countries not listed above.
constexpr LocaleLanguage kLanguages[] = {
    {"ar", 0x0401}, {"bg", 0x0402}, {"ca", 0x0403}, {"cs", 0x0405}, {"da", 0x0406}, {"de", 0x0407},
    {"el", 0x0408}, {"en", 0x0409}, {"es", 0x0C0A}, {"et", 0x0425}, {"fi", 0x040B}, {"fr", 0x040C},
    {"he", 0x040D}, {"hr", 0x041A}, {"hu", 0x040E}, {"is", 0x040F}, {"it", 0x0410}, {"ja", 0x0411},
    {"ko", 0x0412}, {"lt", 0x0427}, {"lv", 0x0426}, {"nb", 0x0414}, {"nl", 0x0413}, {"nn", 0x0814},
    {"no", 0x0414}, {"pl", 0x0415}, {"pt", 0x0416}, {"ro", 0x0418}, {"ru", 0x0419}, {"sk", 0x041B},
    {"sl", 0x0424}, {"sv", 0x041D}, {"tr", 0x041F}, {"uk", 0x0422}, {"zh", 0x0804},
};

// Linear search for an exact match; nullopt lets the caller fall back to its next choice.
std::optional<std::uint16_t> lookUpLocale(std::span<const LocaleLanguage> table, std::string_view name) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.name == name; });
    return found == table.end() ? std::nullopt : std::optional<std::uint16_t>(found->id);
}

} // namespace

std::uint16_t LanguageIdForLocale(std::string_view localeName) {
    // "language_COUNTRY.codeset@modifier"; the codeset and the modifier do not change the language.
    const std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    // A hyphen separates as well: "de-at" gives "de" and "AT", and the rebuilt key "de_AT" finds
    // 0x0C07. Without a separator `cut` is npos, so the language is the whole name.
    const std::size_t cut = name.find_first_of("_-");
    const std::string language = LowerAscii(name.substr(0, cut));
    if (cut != std::string_view::npos) {
        const std::string country = UpperAscii(name.substr(cut + 1));
        if (const auto id = lookUpLocale(kCountryLanguages, language + "_" + country))
            return *id;
    }
    // "de_DE" has no country entry and ends here as "de", 0x0407; "C" and an empty name match
    // nothing and give 0x0409.
    return lookUpLocale(kLanguages, language).value_or(kUsEnglish);
}

} // namespace tambrix::platform::linuxos
