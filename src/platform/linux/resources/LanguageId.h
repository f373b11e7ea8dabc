#pragma once

#include <cstdint>
#include <string_view>

namespace tambrix::platform::linuxos {

// The Windows language id (0x0407 German, 0x0409 US English, ...) for a POSIX locale name such as
// "de_DE.UTF-8" or "fr_CA"; a language without a known country gives its main variant. 0x0409 for "C",
// "POSIX" and unknown names.
std::uint16_t LanguageIdForLocale(std::string_view localeName);

} // namespace tambrix::platform::linuxos
