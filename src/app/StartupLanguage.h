#pragma once

#include <optional>
#include <string>

namespace tambrix::app {

// A settings text read as a whole number: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, nothing after, within 32 bits signed. nullopt otherwise (also when empty).
std::optional<long long> SettingsNumber(const std::string& text);

// The language that start-up settles on from TAMBRIX.INI in the profile directory ([Init] Language,
// "2" when absent): 2 stays English, any other value becomes 1, German (a text that is no whole number
// counts as 0). Throws RangeError for a whole number outside -32768 to 32767.
int StartupLanguage(const std::string& profileDirectory);

} // namespace tambrix::app
