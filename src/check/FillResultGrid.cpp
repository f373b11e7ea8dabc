#include "check/FillResultGrid.h"

#include "base/RunTimeError.h"
#include "survey/CheckValue.h"

namespace tambrix {

void FillResultGrid(ModuleSurvey& survey, ResultGrid& grid) {
    ResultList& results = survey.resultList();
    results.sort();
    grid.setRowCount(static_cast<int>(results.size()) + 1);

    const TextEncoding encoding = survey.services().textEncoding();
    const int year = survey.services().today().year;

    for (int i = 0; i <= grid.rowCount() - 2; ++i) {
        const ModuleRecord& record = results.records()[static_cast<std::size_t>(i)];
        const int row = i + 1;
        for (const ResultColumnFacts& column : ResultColumns)
            if (column.recordText)
                grid.setCell(column.column, row, column.recordText(record));

        std::string checkText = grid.cell(ResultColumn::FileVersion, row) + record.ProductVersion +
                                grid.cell(ResultColumn::FileSize, row);
        const std::string& dateCell = grid.cell(ResultColumn::FileDate, row);
        const std::string& timeCell = grid.cell(ResultColumn::FileTime, row);
        if (dateCell != ModuleRecord::MissingText && timeCell != ModuleRecord::MissingText) {
            const auto date = survey.formats().readDate(dateCell, year);
            if (!date)
                throw ConvertError::invalidDate(ToUtf8(dateCell, encoding));
            const auto time = survey.formats().readTime(timeCell);
            if (!time)
                throw ConvertError::invalidTime(ToUtf8(timeCell, encoding));
            checkText += DateSerialText(*date) + SecondsText(*time);
        }
        grid.setCell(ResultColumn::Check, row, CheckValueText(CheckValue(checkText)));
    }
}

void SetColumnHeaders(ResultGrid& grid, Language language, TextEncoding encoding) {
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        grid.setCell(column, 0, FromUtf8(ColumnHeaderText(column, language), encoding));
}

} // namespace tambrix
