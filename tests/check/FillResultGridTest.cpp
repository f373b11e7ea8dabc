/*
 * Fills a result grid from a survey's module list and checks what lands in the rows, above all the
 * check value in column 7. No survey is run: records go straight into the result list,
 * FillResultGrid turns that list into rows below the header, and the check cells are compared with
 * values worked out from check texts spelled out here. Cells are addressed by column first, then
 * row.
 */
#include "check/FillResultGrid.h"

#include "base/RunTimeError.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/TestWorld.h"
#include "survey/CheckValue.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using platform::simulated::SimulatedServices;

ModuleRecord record(const std::string& name, const std::string& date, const std::string& time) {
    ModuleRecord r;
    r.Name = name;
    r.ProductName = "Sample";
    r.Path = "C:\\" + name + ".DLL";
    r.FileVersion = "3.10";
    r.ProductVersion = "3.10.1";
    r.FileSize = 1234;
    r.FileDate = date;
    r.FileTime = time;
    return r;
}

class FillResultGridTest : public ::testing::Test {
protected:
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    ModuleSurvey survey{services, DateTimeFormats(services.intlSection())};
    ResultGrid grid;
};

TEST_F(FillResultGridTest, WritesSortedRowsWithTheirCheckValues) {
    survey.resultList().add(record("user", "01.03.95", "10:20"));
    survey.resultList().add(record("GDI", "01.03.05", "10:20"));
    survey.resultList().add(record("MISSING", "???", "???"));
    FillResultGrid(survey, grid);
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.row(1),
              (std::array<std::string, 8>{"GDI", "Sample", "C:\\GDI.DLL", "3.10", "1234", "01.03.05", "10:20",
                                          CheckValueText(CheckValue("3.103.10.11234 188737200"))}));
    EXPECT_EQ(grid.cell(0, 2), "MISSING");
    EXPECT_EQ(grid.cell(7, 2), CheckValueText(CheckValue("3.103.10.11234")));
    EXPECT_EQ(grid.cell(7, 3), CheckValueText(CheckValue("3.103.10.1123434759"
                                                         "37200")));
    EXPECT_TRUE(survey.resultList().isSorted());
}

TEST_F(FillResultGridTest, NoResultLeavesOnlyTheHeaderRowNoLongerFixed) {
    FillResultGrid(survey, grid);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
}

TEST_F(FillResultGridTest, ATextThatDoesNotReadBackEndsTheFillAtItsRow) {
    const struct {
        ModuleRecord bad;
        std::string error;
    } cases[] = {
        {record("B", "29.02.00", "10:20"), "'29.02.00' ist kein gültiges Datum"}, // 1900 was no leap year
        {record("B", "01.03.95", "12:05 vo"), "'12:05 vo' ist keine gültige Zeit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ResultGrid g;
        // The five rows shrink to four, the header and three records, before the bad text is met.
        // The old texts in column 7 then show how far the fill came.
        g.setRowCount(5);
        g.setCell(7, 2, "OLD2");
        g.setCell(7, 3, "OLD3");
        // Each case has its own services and survey, so that the records of one do not pile up in
        // the next.
        SimulatedServices s{testing::smallWorld(), "/nonexistent"};
        ModuleSurvey sv{s, DateTimeFormats(s.intlSection())};
        sv.resultList().add(record("A", "01.03.95", "10:20"));
        sv.resultList().add(c.bad);
        sv.resultList().add(record("C", "01.03.95", "10:20"));
        try {
            FillResultGrid(sv, g);
            ADD_FAILURE();
        } catch (const ConvertError& error) {
            EXPECT_EQ(error.text(), c.error);
        }
        EXPECT_EQ(g.rowCount(), 4);
        EXPECT_EQ(g.cell(7, 1).size(), 4u);
        EXPECT_EQ(g.cell(0, 2), "B");
        EXPECT_EQ(g.cell(7, 2), "OLD2"); // the failing row keeps its old check cell
        EXPECT_EQ(g.cell(0, 3), "");     // rows after it are not written
        EXPECT_EQ(g.cell(7, 3), "OLD3");
    }
}

TEST_F(FillResultGridTest, LeapDayOf2004ReadsBackAs1904) {
    survey.resultList().add(record("A", "29.02.04", "00:00"));
    FillResultGrid(survey, grid);
    // Day 1521 is padded to five places, and midnight adds its seconds as a single 0.
    EXPECT_EQ(grid.cell(7, 1), CheckValueText(CheckValue("3.103.10.11234 15210")));
}

TEST_F(FillResultGridTest, HeadersFollowTheLanguageInTheBackEndsEncoding) {
    SetColumnHeaders(grid, Language::German, TextEncoding::Windows1252);
    EXPECT_EQ(grid.cell(4, 0), "Filegr\xF6sse");
    SetColumnHeaders(grid, Language::English, TextEncoding::Utf8);
    EXPECT_EQ(grid.cell(4, 0), "Filesize");
}

} // namespace
} // namespace tambrix
