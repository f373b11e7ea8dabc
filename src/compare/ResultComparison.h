#pragma once

#include "compare/SavedResult.h"

#include <string>
#include <vector>

namespace tambrix {

// One column or fact that differs between the two sides of a matched module.
struct ColumnChange {
    // The column's change word in ResultColumns: "product", "file", "version", "size", "date", "time" or
    // "check"; or a fact's: "productVersion", "modified", "content" (the SHA-256) or "package" (what the
    // package shipped or not).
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

// Two results compared, with what could not be compared between them.
struct Comparison {
    std::vector<ComparedModule> modules;
    // The date (or time) texts of the two sides are written in different formats (another locale), so
    // neither they nor the check values made from them were compared. Only where a side has no facts.
    bool datesInOtherFormats = false;
    bool timesInOtherFormats = false;
};

// Compares two results module by module. Modules are matched by name (letter case aside); among modules
// of the same name, those with the same file name (path) are matched first, and the rest in the order they
// were written. Where both sides have facts (JSON results), product name, path, whole versions, size,
// modification time (as a moment: the offset from UTC aside), content digest (where both have one) and
// the package check decide; the date, time and check texts are listed beside a change of the facts but
// are no change by themselves. Otherwise the texts are compared: where one side holds whole texts and the
// other the grid's cut ones, the whole product name and file version are cut the same way first; where
// the two sides write their dates or times in different formats, those columns and the check value are
// left out (and said in the result). The list follows the order of names (CollateNames); within one name,
// old modules in their order, then the new ones that only the new result has.
Comparison CompareSavedResults(const SavedResult& before, const SavedResult& after);

// The modules of CompareSavedResults.
std::vector<ComparedModule> CompareResults(const SavedResult& before, const SavedResult& after);

// True when every module is the same on both sides.
bool ResultsAreSame(const std::vector<ComparedModule>& comparison);

// How ComparisonText writes its lines: every module, or only those that are not the same; and a text put
// before each line (the name of the result a line belongs to, when many are compared with one).
struct ComparisonLines {
    bool changesOnly = false;
    std::string prefix;
};

// One line per module, in UTF-8 with line feeds:
//   "same         NAME (PATH)"
//   "changed      NAME (PATH): version 1.0 -> 1.1, check 1A2B -> 3C4D"
//   "only in OLD  NAME (PATH)"
//   "only in NEW  NAME (PATH)"
// An empty text in a change is written "(empty)"; control characters in names, paths and changed texts
// (a line feed too) are written as TerminalText escapes them, and so is the prefix.
std::string ComparisonText(const std::vector<ComparedModule>& comparison, const ComparisonLines& lines = {});

// The line that says which columns a comparison left out, naming the two results; empty when it left none
// out: "OLD and NEW write their dates in different formats (4/27/26, 27.04.2026): names, paths, versions
// and sizes are compared, not dates, times or check values".
std::string LeftOutText(const Comparison& comparison, const SavedResult& before, const SavedResult& after,
                        const std::string& beforeName, const std::string& afterName);

} // namespace tambrix
