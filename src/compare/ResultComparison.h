#pragma once

#include "compare/SavedResult.h"

#include <string>
#include <vector>

namespace tambrix {

// One column that differs between the two sides of a matched module.
struct ColumnChange {
    // The column's change word in ResultColumns: "product", "file", "version", "size", "date", "time" or
    // "check".
    std::string column;
    std::string before;
    std::string after;
};

// The fate of one module between an old and a new result.
struct ComparedModule {
    enum class Kind { Same, Changed, OnlyInOld, OnlyInNew };
    Kind kind = Kind::Same;
    std::string name; // the new side's spelling where both have it
    std::string path; // likewise
    std::vector<ColumnChange> changes;
};

// Compares two results module by module. Modules are matched by name (letter case aside); among modules
// of the same name, those with the same file name (path) are matched first, and the rest in the order they
// were written. Where one side holds whole texts and the other the grid's cut ones, the whole product name
// and file version are cut the same way before they are compared. The list follows the order of names
// (CollateNames); within one name, old modules in their order, then the new ones that only the new
// result has.
std::vector<ComparedModule> CompareResults(const SavedResult& before, const SavedResult& after);

// True when every module is the same on both sides.
bool ResultsAreSame(const std::vector<ComparedModule>& comparison);

// One line per module, in UTF-8 with line feeds:
//   "same         NAME (PATH)"
//   "changed      NAME (PATH): version 1.0 -> 1.1, check 1A2B -> 3C4D"
//   "only in OLD  NAME (PATH)"
//   "only in NEW  NAME (PATH)"
// An empty text in a change is written "(empty)"; control characters in names, paths and changed texts
// (a line feed too) are written as TerminalText escapes them.
std::string ComparisonText(const std::vector<ComparedModule>& comparison);

} // namespace tambrix
