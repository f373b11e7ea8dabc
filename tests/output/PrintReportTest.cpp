/*
 * Prints small grids through PrintReport onto a RecordingCanvas and checks the recorded texts,
 * positions, pages and job events, so no printer is needed. In the fixture, gridWith builds a
 * result, print sends it with fixed settings to the canvas, and onPage picks out what was drawn on
 * one page in one font. Expected positions rest on fixed text sizes, 10 pixels a byte in the row
 * font and 15 in the title font, and on the page size. The canvas keeps its record from print to
 * print, so tests that loop over cases reset it first. Scaling and title text are also checked
 * without a canvas.
 */
#include "output/PrintReport.h"

#include "base/RunTimeError.h"
#include "check/CheckRun.h"
#include "output/ReportScale.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/FakeView.h"
#include "support/RecordingCanvas.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>

namespace tambrix {
namespace {

using testing::RecordingCanvas;
using Kind = RecordingCanvas::Kind;

// In column order. PrintReport takes its headings from the language and not from row 0 of the
// grid: the test that uses this table leaves row 0 unset and still expects these words.
const char* const kEnglishHeadings[] = {"Name", "Productname", "Filename", "Filever.",
                                        "Size", "Date",        "Time",     "Check"};

// ScaleToPixels gives extent / design * units without the fraction: 3300 / 6768 * 10 is about
// 4.88, so 4, and with -10 units it is -4, not -5.
TEST(ReportScaleTest, DividesFirstDropsTheFractionAndChecksTheSixteenBitRange) {
    struct Case {
        int extent;
        int design;
        int units;
        std::optional<int> pixels; // nullopt: range error
    };
    // The last four cases have two pixels a unit and meet both ends of the range: 16383 gives
    // 32766 and passes, 16384 gives 32768 and fails, -16384 gives -32768, the lowest value
    // allowed, and -16385 gives -32770 and fails.
    const Case cases[] = {
        {3300, kDesignWidth, 10, 4},
        {2400, kDesignHeight, 190, 95},
        {6768, kDesignWidth, 10, 10},
        {3300, kDesignWidth, -10, -4},
        {2 * 6768, kDesignWidth, 16383, 32766},
        {2 * 6768, kDesignWidth, 16384, std::nullopt},
        {2 * 6768, kDesignWidth, -16384, -32768},
        {2 * 6768, kDesignWidth, -16385, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extent) + " px, " + std::to_string(c.units) + " units");
        if (c.pixels)
            EXPECT_EQ(ScaleToPixels(c.extent, c.design, c.units), *c.pixels);
        else
            EXPECT_THROW(ScaleToPixels(c.extent, c.design, c.units), RangeError);
    }
}

TEST(ReportTitleTest, NamesThePathAndTheMomentInTheLanguageCutTo255Bytes) {
    // These settings put the day first and give a 24-hour clock with a leading zero, 07:05:09; the
    // default formats below put the month first and give 7:05:09 am.
    const DateTimeFormats german(
        {{"sShortDate", "dd.MM.yy"}, {"sDate", "."}, {"iTime", "1"}, {"iTLZero", "1"}});
    const DateTimeFormats defaults;
    const ReportMoment moment{{2026, 12, 22}, {7, 5, 9}};
    EXPECT_EQ(ReportTitle(Language::German, "C:\\APPS\\EDIT.EXE", moment, german, TextEncoding::Windows1252),
              "Benutzte Module f\xFCr C:\\APPS\\EDIT.EXE vom 22.12.26 07:05:09");
    EXPECT_EQ(ReportTitle(Language::English, "/usr/bin/xterm", moment, defaults, TextEncoding::Utf8),
              "Modules in use by /usr/bin/xterm on 12/22/26 7:05:09 am");
    // The fixed words before the path take 18 bytes, which leaves 237 of its 300. The date and
    // time are lost altogether, because the finished title is cut and not the path.
    const std::string title =
        ReportTitle(Language::English, std::string(300, 'P'), moment, defaults, TextEncoding::Utf8);
    EXPECT_EQ(title, "Modules in use by " + std::string(255 - 18, 'P'));
}

// GoogleTest builds a new fixture for each test, so a canvas area, row height or callback set in
// one test does not reach the next.
class PrintReportTest : public ::testing::Test {
protected:
    // A grid with a header row and the given data rows.
    static ResultGrid gridWith(const std::vector<std::array<std::string, 8>>& rows) {
        // The row count includes the header, so two data rows make a count of three and rows[0]
        // lands in grid row 1.
        ResultGrid grid;
        grid.setRowCount(static_cast<int>(rows.size()) + 1);
        for (int column = 0; column < 8; ++column)
            grid.setCell(column, 0, "header");
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (int column = 0; column < 8; ++column)
                grid.setCell(column, static_cast<int>(row) + 1, rows[row][column]);
        return grid;
    }
    void print(const ResultGrid& grid, Language language = Language::English,
               const std::string& path = "C:\\APPS\\EDIT.EXE") {
        PrintReport(language, grid, path, settings, canvas);
    }
    // Keeps the drawing order, which is row after row and column by column, so a test finds a cell
    // of the page at index 8 * row + column.
    std::vector<RecordingCanvas::Drawn> onPage(int page, const ReportFont& font) const {
        std::vector<RecordingCanvas::Drawn> out;
        for (const auto& text : canvas.drawn())
            if (text.page == page && text.font == font)
                out.push_back(text);
        return out;
    }

    // Has to stand before settings, which is initialised from it: members are built in the order
    // of their declaration.
    DateTimeFormats formats{{{"sShortDate", "dd.MM.yy"}, {"sDate", "."}, {"iTime", "1"}, {"iTLZero", "1"}}};
    ReportSettings settings{formats, TextEncoding::Windows1252, {{2026, 12, 22}, {7, 5, 9}}};
    RecordingCanvas canvas;
    // The title for the default path of print and the fixed moment in settings.
    const std::string title = "Modules in use by C:\\APPS\\EDIT.EXE on 22.12.26 07:05:09";
};

// With the header row alone there are no cells to measure, so no column pushes the next one to the
// right and the eight headings are drawn over each other.
TEST_F(PrintReportTest, WithoutADataRowAllHeadingsStandAtTheFirstColumnOnOnePage) {
    canvas.area = {3300, 2400};
    ResultGrid grid;
    grid.setRowCount(1);
    print(grid);

    const auto texts = canvas.drawn();
    // The title comes first and then the eight headings; nothing is drawn in the row font.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0].text, title);
    EXPECT_EQ(texts[0].font, ReportTitleFont());
    // The title has 55 bytes, so it is 825 pixels wide, and (3300 - 825) / 2 is 1237 without the
    // fraction.
    EXPECT_EQ(texts[0].x, (3300 - 15 * static_cast<int>(title.size())) / 2);
    EXPECT_EQ(texts[0].y, 40); // ScaleY(80)
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(texts[column + 1].text, kEnglishHeadings[column]);
        EXPECT_EQ(texts[column + 1].font, ReportHeadingFont());
        EXPECT_EQ(texts[column + 1].x, 4);  // ScaleX(10)
        EXPECT_EQ(texts[column + 1].y, 95); // ScaleY(190)
    }
    EXPECT_EQ(canvas.count(Kind::NewPage), 0);
    EXPECT_EQ(canvas.count(Kind::End), 1);
}

// A fresh ResultGrid prints one row of empty texts, unlike the grid set to one row in the test
// above. An empty cell still gets its two spaces, which are 2 * 10 = 20 pixels on this page, where
// a unit is a pixel.
TEST_F(PrintReportTest, BeforeTheFirstCheckEveryColumnIsTwoSpacesWideAndTheEmptyRowPrintsEmptyTexts) {
    print(ResultGrid());
    const auto headings = onPage(1, ReportHeadingFont());
    const auto rows = onPage(1, ReportRowFont());
    ASSERT_EQ(headings.size(), 8u);
    ASSERT_EQ(rows.size(), 8u);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(headings[column].x, 10 + 20 * column);
        EXPECT_EQ(rows[column].x, 10 + 20 * column);
        // The first row stands two row heights below the headings, not one.
        EXPECT_EQ(rows[column].y, 190 + 2 * 20);
        EXPECT_EQ(rows[column].text, "");
    }
}

TEST_F(PrintReportTest, ColumnsStartWhereTheWidestCellOfTheColumnBeforeEndsMeasuredInTheRowFont) {
    canvas.area = {3384, 4752}; // half a pixel per design unit across
    canvas.current = PageOrientation::Portrait;
    // The widest cell is not in the same row for each column: KERNEL in the second row sets the
    // first column, Windows in the first row sets the second.
    const ResultGrid grid =
        gridWith({{"GDI", "Windows", "C:\\GDI.EXE", "3.10", "220800", "10.03.92", "03:10", "5BFA"},
                  {"KERNEL", "", "C:\\K.EXE", "3.1", "7", "1.3.92", "3:10", "D2A7"}});
    print(grid);
    // Widths with two spaces at 10 px a byte: 80, 90, 120, 60, 80, 100, 70 px, i.e. twice that in units.
    const int expectedX[8] = {5, 85, 175, 295, 355, 435, 535, 605};
    const auto rows = onPage(1, ReportRowFont());
    ASSERT_EQ(rows.size(), 16u);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(rows[column].x, expectedX[column]);
        EXPECT_EQ(rows[8 + column].x, expectedX[column]);
        EXPECT_EQ(rows[column].text, grid.cell(column, 1));
    }
    EXPECT_EQ(rows[0].y, 190 + 40);
    EXPECT_EQ(rows[8].y, 190 + 60);
}

TEST_F(PrintReportTest, ARowThatDoesNotFitWholeGoesToTheNextPageAndEveryPageRepeatsTheSameHeader) {
    // ScaleY(190) is 95 on both heights; rows stand at 95 + 461 * (k + 1): 1017, 1478, 1939, 2400, each
    // 461 high. The third ends at 2400 exactly: on a page of 2400 it fits, on one of 2399 it does not.
    struct Case {
        int height;
        int rowsOnFirstPage;
    };
    for (const Case c : {Case{2400, 3}, Case{2399, 2}}) {
        SCOPED_TRACE(c.height);
        // Drops the texts of the round before, which would otherwise be counted on page 1 again.
        canvas.reset();
        canvas.area = {3300, c.height};
        canvas.smallHeight = 461;
        std::vector<std::array<std::string, 8>> rows;
        for (int i = 1; i <= 4; ++i)
            rows.push_back({"MOD" + std::to_string(i), "", "", "", "", "", "", ""});
        print(gridWith(rows));

        EXPECT_EQ(canvas.count(Kind::NewPage), 1);
        const auto first = onPage(1, ReportRowFont());
        const auto second = onPage(2, ReportRowFont());
        ASSERT_EQ(first.size(), 8u * c.rowsOnFirstPage);
        ASSERT_EQ(second.size(), 8u * (4 - c.rowsOnFirstPage));
        // The last text on the page belongs to the last row that fits: 95 + 461 * 4 = 1939 with
        // three rows, 95 + 461 * 3 = 1478 with two.
        EXPECT_EQ(first.back().y, 95 + 461 * (c.rowsOnFirstPage + 1));
        EXPECT_EQ(second.front().text, "MOD" + std::to_string(c.rowsOnFirstPage + 1));
        // Row positions start again below the repeated header, at 1017, and do not count on from
        // the first page.
        EXPECT_EQ(second.front().y, first.front().y);

        const auto firstTitle = onPage(1, ReportTitleFont());
        const auto secondTitle = onPage(2, ReportTitleFont());
        ASSERT_EQ(firstTitle.size(), 1u);
        ASSERT_EQ(secondTitle.size(), 1u);
        EXPECT_EQ(secondTitle[0].text, firstTitle[0].text);
        EXPECT_EQ(secondTitle[0].x, firstTitle[0].x);
        EXPECT_EQ(secondTitle[0].y, firstTitle[0].y);
        const auto firstHeadings = onPage(1, ReportHeadingFont());
        const auto secondHeadings = onPage(2, ReportHeadingFont());
        ASSERT_EQ(secondHeadings.size(), 8u);
        for (int column = 0; column < 8; ++column) {
            EXPECT_EQ(secondHeadings[column].text, firstHeadings[column].text);
            EXPECT_EQ(secondHeadings[column].x, firstHeadings[column].x);
        }
    }
}

TEST_F(PrintReportTest, ATitleWiderThanThePageStaysCentredWithANegativeX) {
    const std::string path(80, 'X');
    // The title has 119 bytes here, so it is 1785 pixels wide.
    const int width = 15 * static_cast<int>(("Modules in use by " + path + " on 22.12.26 07:05:09").size());
    // One difference is odd and one even: 400 - 1785 = -1385 halves to -692.5 and becomes -692,
    // while 401 - 1785 = -1384 halves to -692 exactly. Rounding down would give -693 for the
    // first.
    for (const int pageWidth : {400, 401}) {
        SCOPED_TRACE(pageWidth);
        canvas.reset();
        canvas.area = {pageWidth, 4752};
        print(ResultGrid(), Language::English, path);
        const auto titles = onPage(1, ReportTitleFont());
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_LT(titles[0].x, 0);
        EXPECT_EQ(titles[0].x, (pageWidth - width) / 2); // the fraction dropped toward zero
    }
}

TEST_F(PrintReportTest, GermanReportsUseTheGermanTitleAndHeadingsInUtf8) {
    // The path comes in with the Windows-1252 byte DC for Ü, and the canvas must get UTF-8.
    // ReportTitle returns Windows-1252 bytes for this encoding, so the conversion has to follow
    // once the title is built.
    print(ResultGrid(), Language::German, "C:\\M\xDCLL.EXE");
    const auto titles = onPage(1, ReportTitleFont());
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].text, "Benutzte Module für C:\\MÜLL.EXE vom 22.12.26 07:05:09");
    std::vector<std::string> headings;
    for (const auto& heading : onPage(1, ReportHeadingFont()))
        headings.push_back(heading.text);
    EXPECT_EQ(headings, (std::vector<std::string>{"Name", "Produktname", "Filename", "File Ver.", "Grösse",
                                                  "Datum", "Zeit", "Check"}));
}

TEST_F(PrintReportTest, TheOrientationIsSetToLandscapeBeforeTheJobAndPutBackAfterIt) {
    for (const PageOrientation before : {PageOrientation::Portrait, PageOrientation::Landscape}) {
        canvas.reset();
        canvas.current = before;
        print(ResultGrid());
        ASSERT_GE(canvas.events.size(), 3u);
        // The change to landscape is recorded even when the page is landscape already. It has to
        // come before Begin, and the old value is put back as the very last event, after the job
        // has ended.
        EXPECT_EQ(canvas.events[0].kind, Kind::Orientation);
        EXPECT_EQ(canvas.events[0].x, 1); // landscape
        EXPECT_EQ(canvas.events[1].kind, Kind::Begin);
        EXPECT_EQ(canvas.events.back().kind, Kind::Orientation);
        EXPECT_EQ(canvas.current, before);
    }
}

TEST_F(PrintReportTest, WithoutAPrinterTheReportStopsBeforeAnythingIsPrinted) {
    canvas.hasPrinter = false;
    try {
        print(ResultGrid());
        FAIL() << "no error";
    } catch (const PrinterError& error) {
        EXPECT_EQ(StandardErrorText(error), "Kein Standarddrucker eingerichtet.");
    }
    // Not even an orientation change is recorded, so there is nothing to put back when the error
    // leaves PrintReport.
    EXPECT_TRUE(canvas.events.empty());
}

// An error in the middle of a job must also leave PrintReport ready for use: the second print
// would be refused if the first still counted as running.
TEST_F(PrintReportTest, ARangeErrorDiscardsTheJobRestoresTheOrientationAndTheNextReportPrints) {
    struct Case {
        const char* what;
        PrintableArea area;
        std::size_t cellBytes;
    };
    // A cell of 3300 bytes and two spaces is 33020 units wide, over 32767, on a page where the
    // title fits. On the second page a unit is 500 pixels high, so the title's 80 units become
    // 40000 pixels and the short cell plays no part.
    const Case cases[] = {
        {"a column beyond 32767 units", {6768, 4752}, 3300},
        {"a title position beyond 32767 pixels", {6768, 4752 * 500}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.reset();
        canvas.area = c.area;
        EXPECT_THROW(print(gridWith({{std::string(c.cellBytes, 'W'), "", "", "", "", "", "", ""}})),
                     RangeError);
        EXPECT_EQ(canvas.count(Kind::Begin), 1);
        EXPECT_EQ(canvas.count(Kind::Abort), 1);
        EXPECT_EQ(canvas.count(Kind::End), 0);
        EXPECT_EQ(canvas.current, PageOrientation::Portrait);

        canvas.area = {6768, 4752};
        print(ResultGrid());
        // This is the end of the second report; the failed one was aborted.
        EXPECT_EQ(canvas.count(Kind::End), 1);
    }
}

TEST_F(PrintReportTest, ASecondPrintWhileAPageIsPassedOnFailsAndTheFirstReportGoesOn) {
    // A row starts at 190 + 2 * 2000 = 4190 and ends at 6190, past the foot of the page. The first
    // row of a page is drawn all the same, or these rows would never find a page that holds them.
    canvas.smallHeight = 2000; // one row a page
    std::vector<std::string> nestedErrors;
    // Calls print from inside print, on the same canvas. The error is caught here because it would
    // otherwise pass through the outer report and end it.
    canvas.onPageDone = [&] {
        try {
            print(ResultGrid());
        } catch (const PrinterError& error) {
            nestedErrors.push_back(StandardErrorText(error));
        }
    };
    std::vector<std::array<std::string, 8>> rows(3, {"A", "", "", "", "", "", "", ""});
    print(gridWith(rows));
    // Two new pages and the end of the job.
    EXPECT_EQ(nestedErrors, std::vector<std::string>(3, "Druckvorgang läuft bereits."));
    EXPECT_EQ(canvas.count(Kind::NewPage), 2);
    // The refused calls leave no trace in the job, and the orientation put back at the end is the
    // one from before the outer report, not the landscape that was set during it.
    EXPECT_EQ(canvas.count(Kind::Begin), 1);
    EXPECT_EQ(canvas.count(Kind::End), 1);
    EXPECT_EQ(onPage(3, ReportRowFont()).size(), 8u);
    EXPECT_EQ(canvas.current, PageOrientation::Portrait);
}

TEST_F(PrintReportTest, AReportDuringACheckPrintsTheGridAsItIsAndTheRunGoesOn) {
    platform::simulated::SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    ModuleSurvey survey{services, DateTimeFormats(services.intlSection())};
    ResultGrid grid = gridWith({{"OLDMOD", "", "", "", "", "", "", ""}}); // the previous result
    testing::FakeView view;
    view.path = "C:\\APPS\\EDIT.EXE";
    // The view serves as the message pump, so onDispatch runs while click is still at work.
    services.setMessagePump(&view);
    CheckRun run{survey, grid, view};

    std::vector<std::string> printedNames;
    view.onDispatch = [&](int count) {
        // One report is enough; printing at further dispatches would add names and job ends and
        // break the counts below.
        if (count != 1)
            return;
        print(grid);
        // The first column starts at 10 units, which are 10 pixels on this page, so this picks out
        // the module names.
        for (const auto& text : onPage(1, ReportRowFont()))
            if (text.x == 10)
                printedNames.push_back(text.text);
    };
    ASSERT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_EQ(printedNames, std::vector<std::string>{"OLDMOD"});
    EXPECT_EQ(canvas.count(Kind::End), 1);
    // The run then wrote its result into the same grid, after the report had read the old one.
    EXPECT_EQ(grid.cell(0, 1), "EDIT");
}

} // namespace
} // namespace tambrix
