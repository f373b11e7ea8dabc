#pragma once

#include <string>
#include <string_view>

namespace tambrix {

// The text after the last separator of the path. A path without a separator is a bare file name, which
// keeps its name and extension; with backslash paths a leading drive ("C:EDIT.EXE") is dropped.
std::string FileNamePart(std::string_view path, char separator = '\\');

// The text before the last separator of the path; empty when the path holds no separator or only one at
// its start.
std::string DirectoryPart(std::string_view path, char separator = '\\');

// The n-th field (from 1) of the text, fields parted by `delimiter`; a zero byte ends the text.
std::string NthField(std::string_view text, char delimiter, int n);

} // namespace tambrix
