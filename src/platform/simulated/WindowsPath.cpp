/*
 * Turns a path into one absolute form by splitting it at backslashes and joining the kept parts
 * behind a drive. Comparison ignores letter case but does not normalise, so both paths should be
 * resolved first.
 */
#include "platform/simulated/WindowsPath.h"

#include "base/AsciiCase.h"
#include "base/Collation.h"

#include <vector>

namespace tambrix::platform::simulated {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

} // namespace

bool WindowsPath::same(std::string_view a, std::string_view b) {
    return NamesEqualIgnoringCase(a, b);
}

std::string WindowsPath::resolve(std::string_view path, std::string_view currentDirectory) {
    std::string drive = UpperAscii(currentDirectory.substr(0, 2));
    std::string_view base = currentDirectory.size() > 3 ? currentDirectory.substr(3) : std::string_view{};
    std::string_view rest = path;
    if (hasDrive(path)) {
        const std::string named = UpperAscii(path.substr(0, 2));
        // With "C:\WINDOWS" as current directory, "C:APPS" gives "C:\WINDOWS\APPS" but "D:APPS"
        // gives "D:\APPS".
        if (named != drive)
            base = {};
        drive = named;
        rest = path.substr(2);
    }
    // The parts are views into the two arguments, which outlive them here.
    std::vector<std::string_view> parts;
    auto addParts = [&](std::string_view text) {
        while (!text.empty()) {
            const auto cut = text.find('\\');
            const std::string_view part = text.substr(0, cut);
            if (part == "..") {
                // At the root there is nothing to take away, so "C:\..\APPS" is "C:\APPS".
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (cut == std::string_view::npos)
                break;
            text.remove_prefix(cut + 1);
        }
    };
    if (rest.empty() || rest.front() != '\\')
        addParts(base);
    addParts(rest);

    std::string out = drive + "\\";
    // Backslashes go between parts only, so a path without parts stays "C:\".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += parts[i];
    }
    return out;
}

} // namespace tambrix::platform::simulated
