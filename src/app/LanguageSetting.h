#pragma once

#include "base/Language.h"

namespace tambrix::app {

// The language as [Init] Language keeps it: 1 German, 2 English. A file edited by hand may hold any whole
// number, and the window keeps that number until start-up has normalised it (and writes it back as it
// stands after a start-up that failed). Until then every value other than 1 reads as English, and so does
// 0, the value before the settings are read.
class LanguageSetting {
public:
    LanguageSetting() = default;
    explicit LanguageSetting(int value) : m_value(value) {}
    // The value that stands for `language`: 1 or 2.
    static LanguageSetting of(Language language) {
        return LanguageSetting(language == Language::German ? 1 : 2);
    }

    // The language the value stands for: 1 German, any other value English.
    Language language() const { return m_value == 1 ? Language::German : Language::English; }
    // What start-up makes of the value: 2 stays English, any other value becomes 1, German.
    LanguageSetting normalised() const { return LanguageSetting(m_value == 2 ? 2 : 1); }
    // The number as the settings file holds it.
    int value() const { return m_value; }

    bool operator==(const LanguageSetting&) const = default;

private:
    int m_value = 0;
};

} // namespace tambrix::app
