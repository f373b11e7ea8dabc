/*
 * Finds the display name of a system by parsing os-release text itself, without running a shell on
 * it. SystemPrettyName chooses the file and gives its whole text to PrettyNameOf, which goes
 * through the lines and has unquoted strip the quoting from what follows the key.
 */
#include "platform/linux/OsRelease.h"

#include "platform/linux/DatabaseFileIo.h"

namespace tambrix::platform::linuxos {

namespace {

// Far beyond any real os-release file.
constexpr std::size_t kLargestOsRelease = 64 * 1024;

std::string unquoted(std::string_view value) {
    // Trailing blanks and the CR of a CRLF line end go first, since otherwise a closing quote
    // would not be the last character.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string text;
        value = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The backslash is dropped only before one of these four characters: \$5 becomes $5,
            // while \n stays two characters.
            if (value[i] == '\\' && i + 1 < value.size() &&
                std::string_view("\\$\"`").find(value[i + 1]) != std::string_view::npos)
                ++i;
            text.push_back(value[i]);
        }
        return text;
    }
    return std::string(value);
}

} // namespace

std::string PrettyNameOf(std::string_view osRelease) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::string name;
    while (!osRelease.empty()) {
        const auto end = osRelease.find('\n');
        const std::string_view line = osRelease.substr(0, end);
        // A last line without a line end takes the whole rest; npos + 1 would wrap to 0 and the
        // loop would never end.
        osRelease.remove_prefix(end == std::string_view::npos ? osRelease.size() : end + 1);
        if (line.starts_with(key))
            name = unquoted(line.substr(key.size()));
    }
    return name;
}

std::string SystemPrettyName(const std::string& fileSystemRoot) {
    const std::string root = fileSystemRoot.ends_with('/') ? fileSystemRoot : fileSystemRoot + '/';
    // The first file that can be read settles the answer, even when it has no PRETTY_NAME line.
    for (const char* file : {"etc/os-release", "usr/lib/os-release"})
        if (const auto text = detail::readWholeFile(root + file, kLargestOsRelease))
            return PrettyNameOf(*text);
    return {};
}

} // namespace tambrix::platform::linuxos
