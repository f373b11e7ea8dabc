#pragma once

#include <string>

namespace tambrix::app {

// The language that start-up settles on: 2 stays English, any other value becomes 1, German.
int NormalisedLanguage(int language);

// The language that start-up settles on from TAMBRIX.INI in the profile directory ([Init] Language,
// "2" when absent, read leniently: a text that is no whole number counts as 0). Throws RangeError for a
// whole number outside -32768 to 32767.
int StartupLanguage(const std::string& profileDirectory);

} // namespace tambrix::app
