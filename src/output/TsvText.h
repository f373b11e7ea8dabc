#pragma once

#include "check/ResultGrid.h"

#include <string>

namespace tambrix {

// The grid's tab-separated text, as the headless command prints it: the clipboard text, except that a tab,
// carriage return or line feed inside a cell is written as a space, so that every row stays one line of
// eight fields. `changedCells`, when given, receives how many cells were changed so (0 for any ordinary
// result, whose text then equals the clipboard text byte for byte).
std::string TsvText(const ResultGrid& grid, int* changedCells = nullptr);

// True when the text holds a tab, a carriage return or a line feed.
bool HoldsFieldBreak(const std::string& text);

} // namespace tambrix
