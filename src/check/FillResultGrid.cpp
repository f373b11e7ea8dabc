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
        grid.setCell(0, row, record.Name);
        grid.setCell(1, row, record.ProductName);
        grid.setCell(2, row, record.Path);
        grid.setCell(3, row, record.FileVersion);
        grid.setCell(4, row, std::to_string(record.FileSize));
        grid.setCell(5, row, record.FileDate);
        grid.setCell(6, row, record.FileTime);

        std::string checkText = grid.cell(3, row) + record.ProductVersion + grid.cell(4, row);
        const std::string& dateCell = grid.cell(5, row);
        const std::string& timeCell = grid.cell(6, row);
        if (dateCell != ModuleRecord::MissingText && timeCell != ModuleRecord::MissingText) {
            const auto date = survey.formats().readDate(dateCell, year);
            if (!date)
                throw ConvertError::invalidDate(ToUtf8(dateCell, encoding));
            const auto time = survey.formats().readTime(timeCell);
            if (!time)
                throw ConvertError::invalidTime(ToUtf8(timeCell, encoding));
            checkText += DateSerialText(*date) + SecondsText(*time);
        }
        grid.setCell(7, row, CheckValueText(CheckValue(checkText)));
    }
}

void SetColumnHeaders(ResultGrid& grid, Language language, TextEncoding encoding) {
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        grid.setCell(column, 0, FromUtf8(ColumnHeaderText(column, language), encoding));
}

} // namespace tambrix
