#pragma once

#include "check/ResultGrid.h"

#include <string>

namespace tambrix {

// The whole grid as tab-separated text, header row first: each row's eight cells joined by tabs and
// ended by carriage return and line feed. Every line is kept whole, whatever its length. The text is in
// the grid's encoding and carries no terminating zero (the clipboard adds one).
std::string ClipboardText(const ResultGrid& grid);

} // namespace tambrix
