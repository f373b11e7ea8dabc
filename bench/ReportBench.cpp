// The printed report of a 1,000-row result, laid out and written as PDF, against QPrinter writing the same
// texts as a plain PDF at fixed places, without any measuring or scaling. Each round writes both, one after
// the other, so that the counter "ratio" compares them under the same conditions.
#include "output/ReportScale.h"
#include "output/qt/ReportPdf.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tambrix {
namespace {

constexpr int kRows = 1000;

// Row 0 stays unfilled, so the grid needs kRows + 1 rows for 1,000 rows of data; writePlainPdf
// starts at row 1 to match. Every cell is computed from the row number, which keeps the input the
// same from run to run.
ResultGrid thousandRows() {
    ResultGrid grid;
    grid.setRowCount(kRows + 1);
    for (int row = 1; row <= kRows; ++row) {
        char name[16], path[40], size[16], check[8];
        std::snprintf(name, sizeof name, "BIGLIB%04d", row);
        std::snprintf(path, sizeof path, "C:\\APPS\\BIGSUITE\\%s.DLL", name);
        std::snprintf(size, sizeof size, "%d", 1000 + 37 * row);
        // The mask keeps the value within four hex digits, which fit the buffer: row 1 gives 7919,
        // 1EEF; row 9 gives 71271, which wraps to 5735, 1667.
        std::snprintf(check, sizeof check, "%04X", (row * 7919) & 0xFFFF);
        // The minutes run from 10 to 59, so they have two digits without any padding.
        const std::string cells[8] = {name,
                                      "Big Suite",
                                      path,
                                      "4.0." + std::to_string(row),
                                      size,
                                      "01.05.96",
                                      "08:" + std::to_string(10 + row % 50),
                                      check};
        for (int column = 0; column < 8; ++column)
            grid.setCell(column, row, cells[column]);
    }
    return grid;
}

QFont font(const ReportFont& report) {
    QFont qfont(QString::fromStdString(report.name));
    qfont.setPointSize(report.points);
    qfont.setBold(report.bold);
    qfont.setUnderline(report.underline);
    return qfont;
}

// The same texts on the same pages, at places fixed in advance.
void writePlainPdf(const QString& file, const ResultGrid& grid, const std::string& title) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Set before the painter opens the printer, so that the first page already has this layout and
    // the sizes read below are those of the area inside the margins.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(18, 18, 18, 18), QPageLayout::Point));
    // Declared after the printer and so destroyed before it: that ends the painting and completes
    // the file while the printer still exists.
    QPainter painter(&printer);
    const QFont titleFont = font(ReportTitleFont()), headingFont = font(ReportHeadingFont()),
                rowFont = font(ReportRowFont());
    const QString qtitle = QString::fromStdString(title);
    const int columnWidth = printer.width() / 8;
    // Measured against the printer, since the line height has to be in the same high-resolution
    // units as the page height.
    const int lineHeight = QFontMetrics(rowFont, &printer).height();
    const int headingY = printer.height() / 25;
    // Leaves the row font set, which the row loop relies on after each call.
    const auto header = [&] {
        painter.setFont(titleFont);
        painter.drawText(printer.width() / 4, headingY / 2, qtitle);
        painter.setFont(headingFont);
        for (int column = 0; column < 8; ++column)
            painter.drawText(column * columnWidth, headingY, ReportHeadingText(column, Language::English));
        painter.setFont(rowFont);
    };
    header();
    int y = headingY + lineHeight;
    for (int row = 1; row < grid.rowCount(); ++row) {
        // Moves down before drawing, so the first row lands at headingY + 2 * lineHeight, the very
        // place that y is reset to after a page break.
        y += lineHeight;
        if (y > printer.height()) {
            printer.newPage();
            header();
            y = headingY + 2 * lineHeight;
        }
        for (int column = 0; column < 8; ++column)
            painter.drawText(column * columnWidth, y, QString::fromStdString(grid.cell(column, row)));
    }
}

void BM_ReportPdfAgainstPlainPdf(benchmark::State& state) {
    const ResultGrid grid = thousandRows();
    const DateTimeFormats formats(
        {{"sShortDate", "dd.MM.yy"}, {"sDate", "."}, {"iTime", "1"}, {"iTLZero", "1"}});
    const ReportSettings settings{formats, TextEncoding::Utf8, {{2026, 12, 22}, {8, 0, 0}}};
    const std::string path = "C:\\APPS\\BIGSUITE\\BIG.EXE";
    // Made once outside the timed loop, so the plain PDF gets its title ready-made. The moment in
    // the settings is fixed, which keeps the title the same in every run.
    const std::string title =
        ReportTitle(Language::English, path, settings.moment, formats, settings.encoding);
    QTemporaryDir directory;
    const std::string reportFile = directory.filePath("report.pdf").toStdString();
    const QString plainFile = directory.filePath("plain.pdf");

    using Clock = std::chrono::steady_clock;
    Clock::duration reportTime{}, plainTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        qtoutput::WriteReportPdf(reportFile, Language::English, grid, path, settings);
        // One reading both ends the report's time and starts the plain PDF's, so nothing between
        // the two goes uncounted.
        const auto middle = Clock::now();
        writePlainPdf(plainFile, grid, title);
        const auto end = Clock::now();
        reportTime += middle - start;
        plainTime += end - middle;
    }
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    const double rounds = static_cast<double>(state.iterations());
    state.counters["report_ms"] = milliseconds(reportTime) / rounds;
    state.counters["plain_ms"] = milliseconds(plainTime) / rounds;
    // A ratio of the sums over all rounds, not a mean of ratios: 900 ms against 600 ms in 20
    // rounds gives 45, 30 and 1.5.
    state.counters["ratio"] = milliseconds(reportTime) / milliseconds(plainTime);
}
BENCHMARK(BM_ReportPdfAgainstPlainPdf)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace tambrix

// The report needs a Qt application: one on the offscreen platform for the whole run.
int main(int argc, char** argv) {
    // Has to come before the application object, whose constructor picks the platform; a value
    // already in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt removes the arguments it knows from argc and argv, and the benchmark library then parses
    // what remains.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
