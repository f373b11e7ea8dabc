#pragma once

#include "base/Language.h"

#include <string>

namespace tambrix::app {

// The language that start-up settles on from TAMBRIX.INI in the profile directory ([Init] Language,
// "2" when absent, read leniently: a text that is no whole number counts as 0; normalised as
// LanguageSetting::normalised() says). Throws RangeError for a whole number outside -32768 to 32767.
Language StartupLanguage(const std::string& profileDirectory);

} // namespace tambrix::app
