#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"

#include "base/TextError.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix {

// One module of a saved result: the texts of its grid row, in UTF-8, a cell for each result column.
struct SavedModule {
    std::array<std::string, ResultColumnCount> cells;
    // The facts that do not depend on the locale, where the saved form has them (JSON); none in the
    // tab-separated form.
    struct Facts {
        std::string productVersion;
        std::optional<std::string> modified; // ISO 8601 with the offset from UTC; nullopt: a missing file
        std::optional<std::string> sha256;   // nullopt: not read (an older result, an unreadable file)
        bool differsFromPackage = false;
    };
    std::optional<Facts> facts = std::nullopt;

    const std::string& operator[](ResultColumn column) const { return cells[index(column)]; }
    std::string& operator[](ResultColumn column) { return cells[index(column)]; }

private:
    static std::size_t index(ResultColumn column) { return static_cast<std::size_t>(ColumnIndex(column)); }
};

// A result read back from a file (or taken from a grid), modules in the order they were written.
struct SavedResult {
    std::vector<SavedModule> modules;
    // True when product name and file version are whole (the JSON form); the tab-separated form holds them
    // cut to the grid's field lengths.
    bool wholeTexts = false;
    std::optional<std::string> host; // the machine that made it, where the result names one (JSON)
};

// A file that holds no saved result; the text names the file and, where it helps, the line.
class SavedResultError : public TextError {
public:
    using TextError::TextError;
};

// Reads a saved result: the JSON form (a text whose first non-blank character is '{') or the tab-separated
// form (the clipboard text or the headless output), whose first line is the header row in German, in
// English or unlabelled, with CR LF or LF line ends, in UTF-8 or, when it is no valid UTF-8, Windows-1252.
// Every further line must hold eight fields; empty lines and rows of eight empty cells are skipped. A UTF-8
// byte-order mark at the start is skipped. In the JSON form `modules` is an array and each `fileSize` a
// whole number from 0 to 2^63-1; a module with a `modified` key (a string, or null for a missing file) has
// facts, with `productVersion`, `sha256` (a string or null) and `differsFromPackage` (true or false) where
// they are there; `host`, where it is a string, names the machine. `name` is used in error texts. Throws
// SavedResultError.
SavedResult ParseSavedResult(std::string_view text, const std::string& name);

// Reads the file (or standard input for "-") and parses it. Only a regular file is read, and only up to
// kLargestInputFile bytes (standard input too); anything else is refused with a text naming the file.
// Throws SavedResultError.
SavedResult ReadSavedResult(const std::string& file);

// The result rows of a filled grid (the header row left out).
SavedResult ResultOfGrid(const ResultGrid& grid, TextEncoding encoding);

} // namespace tambrix
