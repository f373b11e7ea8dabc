#pragma once

#include "check/ResultGrid.h"
#include "survey/ModuleSurvey.h"

namespace tambrix {

// Sorts the survey's result list by name (for good) and writes one grid row per record: each column's
// text from the record as ResultColumns says (name, product name, path, file version, size, date and
// time), and the check value over the file version, product version, size and, unless the date or time
// is "???", the day number and seconds read back from the date and time cells. Throws ConvertError when
// a date or time cell does not read back; the rows before the failing one are complete, the failing one
// has its cells from the record and keeps its old check cell.
void FillResultGrid(ModuleSurvey& survey, ResultGrid& grid);

// Writes the header row's eight cells in the language.
void SetColumnHeaders(ResultGrid& grid, Language language, TextEncoding encoding);

} // namespace tambrix
