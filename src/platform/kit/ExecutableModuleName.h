#pragma once

#include <string_view>

namespace tambrix::platform::kit {

// The module name of an executable with the file name `fileName`, as Windows names an executable's module:
// the file name without its extension, everything from the first dot gone ("python3.11" -> "python3",
// "NOTEPAD.EXE" -> "NOTEPAD"). A name that would be empty keeps its dots.
constexpr std::string_view ExecutableModuleName(std::string_view fileName) {
    const auto dot = fileName.find('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

} // namespace tambrix::platform::kit
