/*
 * Cuts file names, directories and delimited fields out of texts, returning copies.
 */
#include "survey/PathText.h"

namespace tambrix {

std::string FileNamePart(std::string_view path, char separator) {
    const auto last = path.rfind(separator);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string DirectoryPart(std::string_view path, char separator) {
    const auto last = path.rfind(separator);
    // A lone leading separator gives an empty directory: "/a" has none, "/a/b" has "/a".
    if (last == std::string_view::npos || last == 0)
        return {};
    return std::string(path.substr(0, last));
}

// Fields count from 1 and a zero byte ends the text: "DEMO.EXE" split at the dot gives DEMO, EXE,
// then empty texts.
std::string NthField(std::string_view text, char delimiter, int n) {
    std::size_t at = 0;
    for (int passed = 0; passed < n - 1 && at < text.size() && text[at] != '\0'; ++at)
        if (text[at] == delimiter)
            ++passed;
    std::string field;
    for (; at < text.size() && text[at] != delimiter && text[at] != '\0'; ++at)
        field.push_back(text[at]);
    return field;
}

} // namespace tambrix
