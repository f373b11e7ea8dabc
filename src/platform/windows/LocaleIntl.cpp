/*
 * Supplies the [intl] date and time settings, from WIN.INI in the profile directory or else from
 * the user's Windows locale. The locale's texts are read one by one over US defaults, then
 * rewritten as strftime formats, which kit::IntlFromTimeFormats turns into the section. A section
 * found in the file skips that path and is instead tested for formats that would not read back.
 */
#include "platform/windows/LocaleIntl.h"

#include "platform/SettingsFileError.h"
#include "platform/kit/LocaleTimeFormats.h"
#include "platform/kit/ProfileFile.h"
#include "platform/kit/ReadableFormats.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <optional>

namespace tambrix::platform::windows {

namespace {

// A literal text in a strftime format.
std::string literal(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // A lone percent sign would start a strftime field, so it is doubled: "5%" becomes "5%%".
        if (c == '%')
            escaped += '%';
        escaped += c;
    }
    return escaped;
}

// A Windows date pattern as a strftime format.
std::string dateFormatOf(const std::string& pattern) {
    std::string format;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // A quoted literal; two quotes in a row stand for one.
            std::string quoted;
            // Starts behind the opening quote and leaves i behind the closing one; without a
            // closing quote the rest of the pattern is literal. 'o''clock' yields o'clock.
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] == '\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        quoted += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern[i];
            }
            format += literal(quoted);
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (c) {
        case 'd':
            format += run == 1 ? "%-d" : run == 2 ? "%d" : "%a";
            break;
        case 'M':
            format += run == 1 ? "%-m" : run == 2 ? "%m" : "%b";
            break;
        case 'y':
            format += run <= 2 ? "%y" : "%Y";
            break;
        case 'g':
            break; // the era: no field of a short date
        default:
            format += literal(pattern.substr(i, run));
            break;
        }
        i += run;
    }
    return format;
}

// One locale setting as UTF-8, or nullopt when the call fails, as it does for a text that does not
// fit the buffer.
std::optional<std::string> localeText(LCTYPE type) {
    wchar_t text[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128);
    if (length <= 0)
        return std::nullopt;
    // The returned length counts the terminating null, so "1" comes back as 2. An empty setting
    // has length 1 and yields an empty text, not nullopt.
    return Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1)));
}

} // namespace

IntlSection IntlFromLocaleTexts(const LocaleDateTimeTexts& texts) {
    const bool clock24 = texts.clock == "1";
    const bool zero = texts.hourZero == "1";
    // Clock "1" with zero "1" and separator ":" gives "%H:%M:%S"; "0" and "0" give "%-I:%M:%S %p".
    // Values other than "1" count as "0".
    const std::string hour = clock24 ? (zero ? "%H" : "%-H") : (zero ? "%I" : "%-I");
    const std::string separator = literal(texts.timeSeparator);
    const std::string time = hour + separator + "%M" + separator + "%S" + (clock24 ? "" : " %p");
    return kit::IntlFromTimeFormats({dateFormatOf(texts.shortDate), time, "", texts.am, texts.pm});
}

LocaleDateTimeTexts UserLocaleTexts() {
    LocaleDateTimeTexts texts{"M/d/yy", ":", "0", "0", "AM", "PM"};
    const std::pair<LCTYPE, std::string*> items[] = {
        {LOCALE_SSHORTDATE, &texts.shortDate},
        {LOCALE_STIME, &texts.timeSeparator},
        {LOCALE_ITIME, &texts.clock},
        {LOCALE_ITLZERO, &texts.hourZero},
        {LOCALE_S1159, &texts.am},
        {LOCALE_S2359, &texts.pm},
    };
    // Each setting is replaced on its own, so one that cannot be read keeps its default beside the
    // others' locale values.
    for (const auto& [type, field] : items)
        if (std::optional<std::string> text = localeText(type))
            *field = std::move(*text);
    return texts;
}

IntlSection ReadIntlSettings(const std::string& profileDirectory) {
    // An empty directory goes straight to the locale; otherwise WIN.INI would be looked for at the
    // root of the current drive.
    if (!profileDirectory.empty()) {
        const char last = profileDirectory.back();
        // A backslash is added unless the directory already ends in a separator: "C:\P" and
        // "C:\P\" both give "C:\P\WIN.INI".
        const std::string file = profileDirectory + (last == '\\' || last == '/' ? "" : "\\") + "WIN.INI";
        if (std::optional<IntlSection> section = kit::ReadProfileSection(file, "intl")) {
            // Checked here, as a world file's settings are, rather than failing every check later with a
            // conversion error that names neither the file nor the key.
            if (const std::optional<kit::UnreadableFormat> unreadable = kit::FindUnreadableFormat(*section))
                throw SettingsFileError(file + ": [intl] " + unreadable->key + ": " + unreadable->problem);
            return std::move(*section);
        }
    }
    return IntlFromLocaleTexts(UserLocaleTexts());
}

} // namespace tambrix::platform::windows
