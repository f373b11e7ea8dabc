#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"

#include <string>

namespace tambrix {

// The grid as aligned columns for a terminal, in UTF-8 with line feeds: the header row, a line of dashes
// under each header, then one line per row. Columns are as wide as their widest cell (counted in
// characters) and two spaces apart; the last column is not padded and no line ends in blanks. A tab, carriage
// return or line feed inside a cell is shown as a space, every other control character (and a byte that is
// no UTF-8) as TerminalText escapes it.
std::string TableText(const ResultGrid& grid, TextEncoding encoding);

} // namespace tambrix
