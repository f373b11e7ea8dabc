#include "base/Texts.h"

#include <gtest/gtest.h>

namespace tambrix::shell {
namespace {

TEST(ShellTexts, AboutTextHasTheProductLineAndFiveInformationLines) {
    for (const Language language : {Language::German, Language::English}) {
        SCOPED_TRACE(TextsFor(language).code);
        const std::string text = AboutText(language);
        const std::string product = language == Language::German ? "\r\n  Tambrix für Windows V 2.3\r\n\r\n"
                                                                 : "\r\n  Tambrix for Windows V 2.3\r\n\r\n";
        // rfind with position 0 can match only at the very start, so this means "begins with". The
        // substr below relies on it.
        ASSERT_EQ(text.rfind(product, 0), 0u);
        const std::string lines = text.substr(product.size());
        EXPECT_EQ(lines.substr(0, 2), "  ");
        EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
        // Three lines, an empty line, two lines; each line begins with two spaces.
        std::vector<std::string> parts;
        // Splits at each line end and drops it: "  a\r\n\r\n  b\r\n" would give "  a", "" and "
        // b". The line end that closes the text adds no empty part, because the loop stops at the
        // text's size.
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find("\r\n", at);
            parts.push_back(lines.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(parts[3], "");
        for (const std::size_t i : {0u, 1u, 2u, 4u, 5u})
            EXPECT_EQ(parts[i].substr(0, 2), "  ") << i;
        const std::string german = AboutText(Language::German);
        EXPECT_EQ(german.substr(german.size() - lines.size()), lines); // same in both languages
    }
    EXPECT_STREQ(TextsFor(Language::German).aboutCaption, "Info über Tambrix V2.3");
    EXPECT_STREQ(TextsFor(Language::English).aboutCaption, "About Tambrix V2.3");
}

TEST(ShellTexts, TheDesignedCaptionsAreGermanWithTheFormsOwnTitle) {
    // The item names the language it switches to, so the German texts hold the English wording.
    EXPECT_STREQ(TextsFor(Language::German).window.languageItem, "&Set english version");
    EXPECT_STREQ(TextsFor(Language::English).window.startButton, "Check &Version");
    EXPECT_STREQ(DesignedWindowTexts().windowTitle, "Tambrix - Programm V1.2");
    EXPECT_STREQ(DesignedWindowTexts().pathLabel, "&Programm:");
}

} // namespace
} // namespace tambrix::shell
