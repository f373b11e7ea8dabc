#include "survey/platform/ProfileFile.h"

#include "survey/Collation.h"

#include <fstream>
#include <sstream>

namespace tambrix::platform {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Calls `onEntry(key, value)` for each entry of `section`; false when the file cannot be read or the
// section is absent.
template <typename OnEntry>
bool forEachEntry(const std::string& file, const std::string& section, OnEntry onEntry) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bool inSection = false;
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            inSection = close != std::string_view::npos && NamesEqualIgnoringCase(trimmed(text.substr(1, close - 1)), section);
            found = found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        onEntry(std::string(trimmed(text.substr(0, equals))),
                std::string(unquoted(trimmed(text.substr(equals + 1)))));
    }
    return found;
}

} // namespace

std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue) {
    std::optional<std::string> value;
    forEachEntry(file, section, [&](const std::string& name, const std::string& text) {
        if (!value && NamesEqualIgnoringCase(name, key))
            value = text;
    });
    return value ? value->substr(0, 254) : defaultValue.substr(0, 254);
}

std::optional<IntlSection> ReadProfileSection(const std::string& file, const std::string& section) {
    IntlSection entries;
    if (!forEachEntry(file, section, [&](const std::string& name, const std::string& text) {
            entries.emplace(name, text.substr(0, 254));
        }))
        return std::nullopt;
    return entries;
}

} // namespace tambrix::platform
