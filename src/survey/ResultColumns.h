#pragma once

#include "base/Texts.h"
#include "survey/ModuleRecord.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tambrix {

// The columns of a result, in the order in which the grid, the clipboard text, the formats, the printed
// report and a saved result hold them.
enum class ResultColumn { Name, ProductName, Path, FileVersion, FileSize, FileDate, FileTime, Check };

inline constexpr int ResultColumnCount = 8;

// What the readers and writers of a result know of one column.
struct ResultColumnFacts {
    ResultColumn column;
    // Its texts as a member of ColumnTexts: the header row's in Texts::columnHeadings, the printed report's
    // in Texts::reportHeadings.
    const char* ColumnTexts::*heading;
    // The key of its width in the settings file's [Table] section, and its width in the window's form.
    std::string_view widthKey;
    int designedWidth;
    // Its key in the JSON form of a result.
    std::string_view jsonKey;
    // The word with which a comparison of two results names a change in it; empty for the name, by which
    // the modules are paired.
    std::string_view changeWord;
    // Its cell text from a record; null for the check value, which is computed from the other cells.
    std::string (*recordText)(const ModuleRecord& record);
};

// The one table of the columns, in column order.
inline constexpr std::array<ResultColumnFacts, ResultColumnCount> ResultColumns{{
    {ResultColumn::Name, &ColumnTexts::name, "Name", 78, "name", "",
     [](const ModuleRecord& record) { return record.Name; }},
    {ResultColumn::ProductName, &ColumnTexts::productName, "Productname", 120, "productName", "product",
     [](const ModuleRecord& record) { return record.ProductName; }},
    {ResultColumn::Path, &ColumnTexts::path, "Filename", 87, "path", "file",
     [](const ModuleRecord& record) { return record.Path; }},
    {ResultColumn::FileVersion, &ColumnTexts::fileVersion, "Fileversion", 81, "fileVersion", "version",
     [](const ModuleRecord& record) { return record.FileVersion; }},
    {ResultColumn::FileSize, &ColumnTexts::fileSize, "Filesize", 64, "fileSize", "size",
     [](const ModuleRecord& record) { return std::to_string(record.FileSize); }},
    {ResultColumn::FileDate, &ColumnTexts::fileDate, "Filedate", 60, "fileDate", "date",
     [](const ModuleRecord& record) { return record.FileDate; }},
    {ResultColumn::FileTime, &ColumnTexts::fileTime, "Filetime", 48, "fileTime", "time",
     [](const ModuleRecord& record) { return record.FileTime; }},
    {ResultColumn::Check, &ColumnTexts::check, "Checksum", 52, "check", "check", nullptr},
}};

// The column's place in the table, the grid and a row: 0 for the name up to 7 for the check value.
constexpr int ColumnIndex(ResultColumn column) {
    return static_cast<int>(column);
}

// The column's row of the table.
constexpr const ResultColumnFacts& FactsOf(ResultColumn column) {
    return ResultColumns[static_cast<std::size_t>(column)];
}

// The table's rows stand in the order of the enumeration, so that a column's index finds its row.
static_assert([] {
    for (std::size_t i = 0; i < ResultColumns.size(); ++i)
        if (ColumnIndex(ResultColumns[i].column) != static_cast<int>(i))
            return false;
    return ColumnIndex(ResultColumn::Check) + 1 == ResultColumnCount;
}());

} // namespace tambrix
