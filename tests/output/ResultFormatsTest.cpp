// The command line's forms of a result: aligned columns, tab-separated text that keeps its rows, and JSON.
#include "base/Config.h"
#include "cli/HeadlessCheck.h"
#include "compare/ResultComparison.h"
#include "compare/SavedResult.h"
#include "output/TableText.h"
#include "output/TsvText.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <sstream>

namespace tambrix {
namespace {

// One row has a text in each cell, the other has the gaps a result can show: an empty product name
// and version, and question marks for date and time.
ResultGrid smallGrid() {
    ResultGrid grid;
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        grid.setCell(column, 0, ColumnHeaderText(column, Language::German));
    // Raising the count to three keeps the header that was written before it.
    grid.setRowCount(3);
    const char* rows[2][8] = {
        {"KERNEL", "Windows", "C:\\K.EXE", "3.10", "75490", "10.03.92", "03:10", "D2A7"},
        {"GDI", "", "C:\\G.EXE", "", "0", "???", "???", "0000"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < ResultGrid::ColumnCount; ++column)
            grid.setCell(column, row + 1, rows[row][column]);
    return grid;
}

TEST(TableText, AlignsColumnsUnderAnUnderlinedHeader) {
    // The German header's "ö" is one character wide in Windows-1252 and in UTF-8 alike.
    ResultGrid grid = smallGrid();
    // One byte goes in and two come out: F6 becomes C3 B6. The column is ten characters wide, so
    // ten dashes stand under eleven bytes; a width counted in bytes would shift the columns after
    // it.
    grid.setCell(4, 0, "Filegr\xf6sse");
    // Two spaces part the columns, and the last one is not padded: D2A7 is shorter than its
    // header, and the line ends right after it.
    EXPECT_EQ(TableText(grid, TextEncoding::Windows1252),
              "Name    Produktname  Filename  Fileversion  Filegr\xc3\xb6sse  Filedatum  Filezeit  Check\n"
              "------  -----------  --------  -----------  ----------  ---------  --------  -----\n"
              "KERNEL  Windows      C:\\K.EXE  3.10         75490       10.03.92   03:10     D2A7\n"
              "GDI                  C:\\G.EXE               0           ???        ???       0000\n");
}

TEST(TableText, ShowsControlCharactersEscapedAndTsvKeepsThem) {
    // A file name that would set the terminal's title, and a Windows-1252 byte that is a C1 control.
    ResultGrid grid = smallGrid();
    // As shown, this name has 3 + 4 + 8 + 4 + 4 = 23 characters, because its two control bytes
    // become four characters each. The underline must have the same length.
    grid.setCell(2, 1, "C:\\\x1b]0;owned\x07.DLL");
    grid.setCell(0, 2, "G\x9d");
    const std::string table = TableText(grid, TextEncoding::Windows1252);
    // The escapes are as wide as they are shown: the columns stay aligned.
    EXPECT_NE(table.find("\n-------  -----------  -----------------------  ----"), std::string::npos)
        << table;
    EXPECT_NE(table.find("\nKERNEL   Windows      C:\\\\x1b]0;owned\\x07.DLL  3.10"), std::string::npos)
        << table;
    EXPECT_NE(table.find("\nG\\u009d               C:\\G.EXE      "), std::string::npos) << table;
    // The byte 9D is also the second byte of this control character in UTF-8, C2 9D, so a
    // character that was converted but not escaped fails here too.
    for (const char raw : {'\x1b', '\x07', '\x9d'})
        EXPECT_EQ(table.find(raw), std::string::npos);
    EXPECT_NE(TsvText(grid).find("\tC:\\\x1b]0;owned\x07.DLL\t"), std::string::npos);
}

TEST(TsvText, KeepsEveryRowOneLineOfEightFields) {
    ResultGrid grid = smallGrid();
    // Starts at -1 so that the 0 expected below proves that TsvText sets the count itself.
    int changed = -1;
    EXPECT_EQ(TsvText(grid, &changed),
              "Name\tProduktname\tFilename\tFileversion\tFilegr\xc3\xb6sse\tFiledatum\t"
              "Filezeit\tCheck\r\n"
              "KERNEL\tWindows\tC:\\K.EXE\t3.10\t75490\t10.03.92\t03:10\tD2A7\r\n"
              "GDI\t\tC:\\G.EXE\t\t0\t???\t???\t0000\r\n");
    EXPECT_EQ(changed, 0);
    grid.setCell(2, 2, "/a\tb\r\nc");
    // Each of the three characters becomes a space of its own, so CR LF leaves two between b and
    // c. The count is of texts and not of characters: one changed cell gives 1.
    EXPECT_NE(TsvText(grid, &changed).find("GDI\t\t/a b  c\t\t0\t"), std::string::npos);
    EXPECT_EQ(changed, 1);
}

// Starting EDIT loads EDIT and a library whose path holds a tab; KERNEL is used once more.
const char* const kWorld = R"({
  "intl": {"sShortDate": "dd.MM.yy", "sDate": ".", "sTime": ":", "iTime": "1", "iTLZero": "1"},
  "currentDirectory": "C:\\APPS", "drives": ["C"], "directories": ["C:\\", "C:\\APPS"],
  "modules": [{"handle": 279, "name": "KERNEL", "usage": 31, "path": "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE"}],
  "files": [{"path": "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", "size": 75490, "stamp": 409606469,
             "version": "VERSION"},
            {"path": "C:\\APPS\\EDIT.EXE", "size": 40960, "stamp": 509694602},
            {"path": "C:\\APPS\\TAB\tLIB.DLL", "size": 100, "stamp": 509694602}],
  "programs": [{"path": "C:\\APPS\\EDIT.EXE",
                "onStart": {"load": [{"handle": 1127, "name": "EDIT", "usage": 1, "path": "C:\\APPS\\EDIT.EXE"},
                                     {"handle": 1135, "name": "TABLIB", "usage": 1, "path": "C:\\APPS\\TAB\tLIB.DLL"}],
                            "use": [{"handle": 279, "count": 1}], "tasks": [{"module": 1127, "name": "EDIT"}]}}]
})";

// Takes the command line's check all the way from a world file to the text on its two output
// streams, with a configuration directory and a time zone of its own.
class HeadlessFormats : public ::testing::Test {
protected:
    // The body runs after the members are built, so TZ already holds the test's zone when tzset
    // reads it.
    HeadlessFormats() { ::tzset(); }
    ~HeadlessFormats() override { ::tzset(); }

    // Returns the exit status and overwrites out and err, so a test can run a second format with
    // the same strings.
    int run(cli::OutputFormat format, std::string& out, std::string& err,
            std::vector<std::string> arguments = {}) {
        cli::CommandLine line;
        line.action = cli::CommandLine::Action::Check;
        std::string world = kWorld;
        // Swaps the seven letters of the placeholder for the version data as hex text. The search
        // heeds case, so it passes over the key "version" before it.
        world.replace(world.find("VERSION"), 7, kKernelVersion);
        line.worldFile = directory.write("world.json", world);
        line.programPath = "C:\\APPS\\EDIT.EXE";
        line.format = format;
        line.programArguments = std::move(arguments);
        std::ostringstream outStream, errStream;
        std::istringstream in;
        const int status = cli::RunHeadlessCheck(line, outStream, errStream, in);
        out = outStream.str();
        err = errStream.str();
        return status;
    }

    // A 3.x version resource of KERNEL: product name of 45 characters (the grid keeps 40) and file version
    // "3.10.0.103 (long build)" (the grid keeps 20), product version "3.10".
    static const std::string kKernelVersion;

    // Declared before config, which needs its path. Members are destroyed in reverse order, so the
    // directory also outlives the variable that points into it.
    testing::TempDirectory directory;
    // Keeps the configuration of the user who runs the tests from changing the output.
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    // POSIX counts the offset westward, so XST-1 is one hour ahead of UTC; that is the +01:00 in
    // the JSON times.
    testing::ScopedEnvironment zone{"TZ", "XST-1"};
};

// Writes two lower-case digits a byte, the high half first: the text "3." becomes 332e.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The first two texts are longer than their grid columns, so the JSON form, which keeps them
// whole, must differ from the TSV form.
const std::string HeadlessFormats::kKernelVersion = hex(
    testing::versionData("3.10.0.103 (long build)", "Microsystems Windows Operating System 3.1 Pro", "3.10"));

TEST_F(HeadlessFormats, JsonHoldsEveryFactOfTheCheck) {
    std::string out, err;
    ASSERT_EQ(run(cli::OutputFormat::Json, out, err), 0) << err;
    EXPECT_EQ(err, "");
    const nlohmann::json result = nlohmann::json::parse(out);
    EXPECT_EQ(result["program"], "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(result["language"], "en");
    // The first 19 characters are the date and time of the run, which no test can know; what
    // follows them is the zone offset.
    EXPECT_EQ(result["checkedAt"].get<std::string>().substr(19), "+01:00");
    EXPECT_EQ(result["tambrixVersion"], TAMBRIX_VERSION);
    // The order is looked up in the raw text because nlohmann::json sorts the keys of an object it
    // has parsed.
    EXPECT_LT(out.find("\"checkedAt\""), out.find("\"tambrixVersion\""));
    EXPECT_LT(out.find("\"tambrixVersion\""), out.find("\"language\""));
    EXPECT_FALSE(result.contains("host")) << "a simulated machine is no host";
    EXPECT_FALSE(result.contains("os"));
    ASSERT_EQ(result["modules"].size(), 3u);

    const nlohmann::json& kernel = result["modules"][1];
    EXPECT_EQ(kernel["name"], "KERNEL");
    EXPECT_EQ(kernel["productName"], "Microsystems Windows Operating System 3.1 Pro");
    EXPECT_EQ(kernel["fileVersion"], "3.10.0.103 (long build)");
    EXPECT_EQ(kernel["productVersion"], "3.10");
    EXPECT_EQ(kernel["path"], "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE");
    EXPECT_EQ(kernel["fileSize"], 75490);
    EXPECT_EQ(kernel["fileDate"], "10.03.92");
    EXPECT_EQ(kernel["fileTime"], "03:10");
    // The stamp 409606469 is a DOS date and time, 6250 * 65536 + 6469. The date 6250 is 12 * 512 +
    // 3 * 32 + 10, the tenth of March, 12 years after 1980; the time 6469 is 3 * 2048 + 10 * 32 +
    // 5, with seconds counted in twos.
    EXPECT_EQ(kernel["modified"], "1992-03-10T03:10:10+01:00");
    // The world starts with 31, and starting EDIT uses KERNEL once more.
    EXPECT_EQ(kernel["usage"], 32);
    EXPECT_EQ(kernel["handle"], 279);
    EXPECT_EQ(kernel["check"].get<std::string>().size(), 4u);
    EXPECT_FALSE(kernel.contains("package")); // a simulated machine has no package database
    EXPECT_FALSE(kernel.contains("sha256")) << "nor contents of its files";
    EXPECT_FALSE(kernel.contains("differsFromPackage"));

    const nlohmann::json& library = result["modules"][2];
    EXPECT_EQ(library["name"], "TABLIB");
    EXPECT_EQ(library["path"], "C:\\APPS\\TAB\tLIB.DLL");
    // The parsed path would hold a tab whichever escape was written, so the raw text is searched
    // for the short form.
    EXPECT_NE(out.find(R"("C:\\APPS\\TAB\tLIB.DLL")"), std::string::npos);
    EXPECT_FALSE(result.contains("arguments")) << "only a program started with arguments has the key";
}

TEST_F(HeadlessFormats, JsonRecordsTheArgumentsAfterTheProgram) {
    std::string out, err;
    ASSERT_EQ(run(cli::OutputFormat::Json, out, err, {"-x", "a b", ""}), 0) << err;
    const nlohmann::json result = nlohmann::json::parse(out);
    // An argument with a space stays one entry and an empty one is kept, so the list can be read
    // back as the program got it.
    EXPECT_EQ(result["arguments"], nlohmann::json::array({"-x", "a b", ""}));
    EXPECT_FALSE(result.contains("argumentBytes")) << "UTF-8 arguments need no second form";
    EXPECT_LT(out.find("\"program\""), out.find("\"arguments\""));
    EXPECT_LT(out.find("\"arguments\""), out.find("\"checkedAt\""));
    EXPECT_EQ(result["modules"].size(), 3u) << "the simulated machine starts the program as before";
}

TEST_F(HeadlessFormats, JsonKeepsTheBytesOfArgumentsThatAreNoUtf8AndStillCompares) {
    // A Latin-1 word, a lone byte that no UTF-8 text holds, a UTF-8 word and an empty one.
    std::string out, err;
    ASSERT_EQ(run(cli::OutputFormat::Json, out, err, {"caf\xe9", "\xff", "\xc3\xa9t\xc3\xa9", ""}), 0) << err;
    const nlohmann::json result = nlohmann::json::parse(out);
    // Each byte that is not valid UTF-8 becomes U+FFFD, written EF BF BD, so the text alone no
    // longer tells which byte stood there.
    EXPECT_EQ(result["arguments"],
              nlohmann::json::array({"caf\xef\xbf\xbd", "\xef\xbf\xbd", "\xc3\xa9t\xc3\xa9", ""}))
        << "the text form stays as it was";
    // One such argument brings the bytes of all four, the valid and the empty ones too, so an
    // index means the same argument in both lists. The first is 63 61 66 for "caf" and then e9.
    EXPECT_EQ(result["argumentBytes"], nlohmann::json::array({"636166e9", "ff", "c3a974c3a9", ""}));
    EXPECT_LT(out.find("\"arguments\""), out.find("\"argumentBytes\""));
    EXPECT_LT(out.find("\"argumentBytes\""), out.find("\"checkedAt\""));

    // --compare reads the result as it reads one without arguments: the same modules.
    std::string plain;
    ASSERT_EQ(run(cli::OutputFormat::Json, plain, err), 0) << err;
    EXPECT_TRUE(
        ResultsAreSame(CompareResults(ParseSavedResult(plain, "plain"), ParseSavedResult(out, "bytes"))));
}

TEST_F(HeadlessFormats, TsvWritesATabInsideATextAsASpaceAndSaysSo) {
    std::string out, err;
    ASSERT_EQ(run(cli::OutputFormat::Tsv, out, err), 0) << err;
    // The tab inside the path has become a space, so the line keeps its eight fields; the doubled
    // tabs stand for the empty product name and file version.
    EXPECT_NE(out.find("TABLIB\t\tC:\\APPS\\TAB LIB.DLL\t\t100\t01.03.95\t10:20\t"), std::string::npos)
        << out;
    // The grid's limits show here: the product name stops after 40 characters, at "3.", and the
    // file version after 20, inside "build".
    EXPECT_NE(out.find("KERNEL\tMicrosystems Windows Operating System "
                       "3.\tC:\\WINDOWS\\SYSTEM\\KRNL386.EXE\t3.10.0.103 (long bui\t"),
              std::string::npos)
        << out;
    // The note goes to the error stream and the status stays 0, so the result on the output stream
    // holds nothing but the table's lines.
    EXPECT_EQ(err,
              "tambrix: 1 texts held a tab or a line break, written as a space (--format json keeps them)\n");

    ASSERT_EQ(run(cli::OutputFormat::Table, out, err), 0) << err;
    EXPECT_NE(out.find("\nTABLIB  "), std::string::npos) << out;
    // The path in the grid still has its tab, which the table must not pass on raw. Its lines also
    // end in LF alone, where the TSV form has CR LF.
    EXPECT_EQ(out.find('\t'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

} // namespace
} // namespace tambrix
