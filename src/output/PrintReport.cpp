#include "output/PrintReport.h"

#include "base/RunTimeError.h"
#include "base/Texts.h"
#include "output/ReportScale.h"

#include <algorithm>
#include <array>

namespace tambrix {

namespace {

// Design positions of the layout.
constexpr int kFirstColumnX = 10;
constexpr int kTitleY = 80;
constexpr int kHeadingY = 190;

int checkedShort(int value) {
    if (value < -32768 || value > 32767)
        throw RangeError();
    return value;
}

// One report from the open job to its last page.
class ReportLayout {
public:
    ReportLayout(Language language, const ResultGrid& grid, const ReportSettings& settings,
                 ReportCanvas& printer, std::string title)
        : m_language(language), m_grid(grid), m_settings(settings), m_printer(printer),
          m_title(std::move(title)) {}

    void print() {
        measureColumns();
        printPageHeader();
        const int lineHeight = m_printer.textHeight("M");
        int k = 1;
        for (int row = 1; row < m_grid.rowCount(); ++row, ++k) {
            int y = ScaleY(m_printer, kHeadingY) + lineHeight * (k + 1);
            // A row goes to the next page unless it fits whole: one whose top alone is on the page would be
            // cut off at the printable edge. The first row of a page stays on it whatever its height, so that
            // no page is left without rows.
            if (k > 1 && y + lineHeight > m_printer.printableArea().height) {
                m_printer.newPage();
                printPageHeader();
                k = 1;
                y = ScaleY(m_printer, kHeadingY) + lineHeight * (k + 1);
            }
            for (int column = 0; column < ResultGrid::ColumnCount; ++column)
                m_printer.drawText(ScaleX(m_printer, m_columnX[column]), y, text(m_grid.cell(column, row)));
        }
    }

private:
    std::string text(const std::string& gridText) const { return ToUtf8(gridText, m_settings.encoding); }

    // Each column starts where the widest cell of the one before it ends, two spaces included. The widths
    // are measured in the row font and turned into design units, so that scaling puts every column
    // where its measured texts end, whatever the printer's resolution.
    void measureColumns() {
        m_printer.setFont(ReportRowFont());
        m_columnX[0] = kFirstColumnX;
        for (int column = 0; column + 1 < ResultGrid::ColumnCount; ++column) {
            int widest = 0;
            for (int row = 1; row < m_grid.rowCount(); ++row)
                widest = std::max(widest, m_printer.textWidth(text(m_grid.cell(column, row)) + "  "));
            m_columnX[column + 1] = checkedShort(m_columnX[column] + PixelsToDesignX(m_printer, widest));
        }
    }

    void printPageHeader() {
        m_printer.setFont(ReportTitleFont());
        const std::string title = text(m_title);
        const int titleX = (m_printer.printableArea().width - m_printer.textWidth(title)) / 2;
        m_printer.drawText(titleX, ScaleY(m_printer, kTitleY), title);
        m_printer.setFont(ReportHeadingFont());
        for (int column = 0; column < ResultGrid::ColumnCount; ++column)
            m_printer.drawText(ScaleX(m_printer, m_columnX[column]), ScaleY(m_printer, kHeadingY),
                               ReportHeadingText(column, m_language));
        m_printer.setFont(ReportRowFont());
    }

    Language m_language;
    const ResultGrid& m_grid;
    const ReportSettings& m_settings;
    ReportCanvas& m_printer;
    std::string m_title;
    std::array<int, ResultGrid::ColumnCount> m_columnX{};
};

} // namespace

ReportFont ReportTitleFont() {
    return {"Arial", 12, true, true};
}
ReportFont ReportHeadingFont() {
    return {"Arial", 8, true, true};
}
ReportFont ReportRowFont() {
    return {"Arial", 8, false, false};
}

const char* ReportHeadingText(int column, Language language) {
    return TextsFor(language).reportHeadings.*ResultColumns.at(static_cast<std::size_t>(column)).heading;
}

void PrintReport(Language language, const ResultGrid& grid, const std::string& path,
                 const ReportSettings& settings, ReportCanvas& printer) {
    const PageOrientation noted = printer.orientation();
    printer.setOrientation(PageOrientation::Landscape);
    bool jobOpen = false;
    try {
        std::string title = ReportTitle(language, path, settings.moment, settings.formats, settings.encoding);
        printer.beginDocument();
        jobOpen = true;
        ReportLayout(language, grid, settings, printer, std::move(title)).print();
        jobOpen = false;
        printer.endDocument();
    } catch (...) {
        // An error leaves no job open and the printer as it was, so that the next report can start.
        if (jobOpen)
            printer.abortDocument();
        printer.setOrientation(noted);
        throw;
    }
    printer.setOrientation(noted);
}

} // namespace tambrix
