/*
 * Prints the report through a CUPS server started for the test and looks at both ends: the
 * document that the program submitted and the PDF that the queue made of it. Each test first
 * brings up its server, then passes REQUIRE_SERVER, and only then opens the window or a canvas, so
 * that printing reaches this server and not the machine's own. Three tests print from the window;
 * the last calls PrintReport directly, to reuse one printer after an error.
 */
#include "shell/WindowFixture.h"

#include "base/RunTimeError.h"
#include "output/PrintReport.h"
#include "support/ManyModulesWorld.h"
#include "support/PrivateCupsServer.h"

#include <cups/cups.h>

#include <cstdlib>
#include <utility>

namespace tambrix::testing {
namespace {

// The report through a real print system. Where the print server cannot run (not root), the tests are
// skipped, unless TAMBRIX_REQUIRE_CUPS is set (as in continuous integration), where they fail.
#define REQUIRE_SERVER(server)                                                                               \
    do {                                                                                                     \
        if (!(server).unavailable.empty()) {                                                                 \
            if (std::getenv("TAMBRIX_REQUIRE_CUPS"))                                                         \
                FAIL() << (server).unavailable;                                                              \
            GTEST_SKIP() << (server).unavailable;                                                            \
        }                                                                                                    \
        cupsSetServer(nullptr); /* the next request reads CUPS_SERVER again */                               \
    } while (false)

// Two hundred libraries make the report long enough to fill several pages.
class PrintToCupsTest : public WindowFixture {
protected:
    PrintToCupsTest() : WindowFixture(manyModulesWorld(200)) {}
};

TEST_F(PrintToCupsTest, ThePrintButtonPrintsTheLandscapeReportOnTheDefaultDestination) {
    // The argument decides whether the server has a default destination; the test without one
    // passes false.
    const PrivateCupsServer cups(true);
    // FAIL and GTEST_SKIP return from the function they stand in, so this has to be expanded in
    // the test body itself to end the test.
    REQUIRE_SERVER(cups);
    start();
    check("C:\\APPS\\BIG.EXE");
    const ResultGrid& grid = window->grid();
    // Row 0 of the grid is the heading line; 201 result rows follow, one more than the 200 asked
    // for.
    ASSERT_EQ(grid.rowCount(), 1 + 201);
    button("PrintButton")->click();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(answerer.seen.empty()) << answerer.seen.front().text.toStdString();

    // The queue printed the job: as many pages as the report has, on the queue's paper.
    const auto pdfs = cups.waitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1u) << cups.jobs() << cups.logTail();
    const auto jobs = cups.submittedDocuments();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string& job = jobs.front();
    const int pages = std::stoi(PdfInfo(job, "Pages"));
    // From three pages on there is one that is neither first nor last, so the loop below also
    // covers a page in the middle.
    EXPECT_GE(pages, 3);
    EXPECT_EQ(PdfInfo(pdfs.front(), "Pages"), std::to_string(pages));

    // The job is landscape: its pages are wider than high.
    const std::string size = PdfInfo(job, "Page size");
    // The size reads like "842 x 595 pts". stod stops at the first character that is no part of a
    // number, so it yields 842 from the whole text and 595 from what follows the x.
    EXPECT_GT(std::stod(size), std::stod(size.substr(size.find('x') + 1))) << size;

    std::string all;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PdfText(job, page, page);
        EXPECT_NE(text.find("Modules in use by C:\\APPS\\BIG.EXE on "), std::string::npos) << text;
        for (const char* heading : {"Name", "Productname", "Filename", "Size", "Date", "Time", "Check"})
            EXPECT_NE(text.find(heading), std::string::npos) << heading;
        // Page texts are joined because a row may stand on any page; title and headings are
        // checked page by page, as they must be repeated.
        all += text;
    }
    for (int row = 1; row < grid.rowCount(); ++row) {
        // cell takes the column first and then the row, the reverse of the model's index(row,
        // column).
        EXPECT_NE(all.find(grid.cell(0, row)), std::string::npos) << grid.cell(0, row);
        EXPECT_NE(all.find(grid.cell(7, row)), std::string::npos) << grid.cell(7, row);
    }
}

TEST_F(PrintToCupsTest, ASecondPrintWhileAReportRunsFailsAndTheFirstReportGoesOn) {
    const PrivateCupsServer cups(true);
    REQUIRE_SERVER(cups);
    start();
    check("C:\\APPS\\BIG.EXE");
    bool secondGiven = false;
    window->setDispatchObserver([&] {
        // The first page end of the report: the File menu's print item is chosen meanwhile.
        if (!std::exchange(secondGiven, true))
            action("Drucken1")->trigger();
    });
    button("PrintButton")->click();
    // The observer refers to a local variable and must not outlive it.
    window->setDispatchObserver(nullptr);
    ASSERT_TRUE(secondGiven);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Druckvorgang läuft bereits.");

    ASSERT_EQ(cups.waitForPdfs(1).size(), 1u) << cups.jobs() << cups.logTail();
    const auto jobs = cups.submittedDocuments();
    ASSERT_EQ(jobs.size(), 1u) << cups.jobs();
    // The last library of the list is present, so the refused second print did not cut the first
    // report short.
    EXPECT_NE(PdfText(jobs.front()).find("BIGLIB0200"), std::string::npos); // the first report is whole
}

TEST_F(PrintToCupsTest, WithoutADefaultDestinationTheFileMenuItemShowsTheErrorAndPrintsNothing) {
    const PrivateCupsServer cups(false);
    REQUIRE_SERVER(cups);
    start();
    action("Drucken1")->trigger();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text.toStdString(), "Kein Standarddrucker eingerichtet.");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
    // The failed attempt must not leave a job behind, not even an empty one.
    EXPECT_EQ(cups.jobs(), "");
}

TEST_F(PrintToCupsTest, AReportEndedByAnErrorNeverReachesThePrinterAndTheNextOneDoes) {
    const PrivateCupsServer cups(true);
    REQUIRE_SERVER(cups);
    qtoutput::DefaultPrinterCanvas printer(nullptr);
    const DateTimeFormats formats;
    // A fixed date and time keep the report independent of the clock.
    const ReportSettings settings{formats, TextEncoding::Utf8, {{2026, 12, 22}, {8, 0, 0}}};
    ResultGrid grid;
    grid.setCell(0, 1, std::string(20000, 'W')); // a column beyond 32767 design units
    EXPECT_THROW(PrintReport(Language::English, grid, "/usr/bin/wide", settings, printer), RangeError);
    // The report is printed in landscape; after the error the canvas must be back in portrait for
    // whoever uses it next.
    EXPECT_EQ(printer.orientation(), PageOrientation::Portrait);

    // The same cell and the same printer are used again, so anything left over from the failed
    // report would show up in this one.
    grid.setCell(0, 1, "ONEROW");
    PrintReport(Language::English, grid, "/usr/bin/narrow", settings, printer);
    EXPECT_EQ(printer.orientation(), PageOrientation::Portrait);
    ASSERT_EQ(cups.waitForPdfs(1).size(), 1u) << cups.jobs() << cups.logTail();
    const auto jobs = cups.submittedDocuments();
    ASSERT_EQ(jobs.size(), 1u) << cups.jobs(); // the discarded report never became a job
    EXPECT_NE(PdfText(jobs.front()).find("ONEROW"), std::string::npos);
}

} // namespace
} // namespace tambrix::testing
