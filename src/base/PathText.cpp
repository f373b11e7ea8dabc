/*
 * Cuts pieces out of paths and delimited texts, returning copies that do not depend on the
 * argument's storage.
 */
#include "base/PathText.h"

namespace tambrix {

std::string FileNamePart(std::string_view path, char separator) {
    const auto last = path.rfind(separator);
    if (last != std::string_view::npos)
        return std::string(path.substr(last + 1));
    // "C:EDIT.EXE" names EDIT.EXE in drive C's current directory.
    const bool drive = separator == '\\' && path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return std::string(drive ? path.substr(2) : path);
}

std::string DirectoryPart(std::string_view path, char separator) {
    const auto last = path.rfind(separator);
    // "\A" gives an empty text, "C:\A\B" gives "C:\A".
    if (last == std::string_view::npos || last == 0)
        return {};
    return std::string(path.substr(0, last));
}

std::string NthField(std::string_view text, char delimiter, int n) {
    std::size_t at = 0;
    // Steps past n - 1 delimiters: for "a,b" and n = 2 it stops on 'b'. With too few delimiters it
    // stops at the end, and the field comes out empty.
    for (int passed = 0; passed < n - 1 && at < text.size() && text[at] != '\0'; ++at)
        if (text[at] == delimiter)
            ++passed;
    std::string field;
    for (; at < text.size() && text[at] != delimiter && text[at] != '\0'; ++at)
        field.push_back(text[at]);
    return field;
}

} // namespace tambrix
