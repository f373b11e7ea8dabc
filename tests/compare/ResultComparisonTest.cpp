// Two saved results compared: the lines printed and the exit status of --compare, for a table of pairs.
#include "compare/ResultComparison.h"
#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tambrix {
namespace {

// The eight column titles with the CR LF that ends each row. The rows below carry their own line
// ends, so a result is made by joining the strings.
const std::string kEnglish =
    "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n";
// Three titles differ in wording, and one holds a two-byte UTF-8 letter, yet this must be
// recognised as the same header.
const std::string kGerman =
    "Name\tProduktname\tFilename\tFileversion\tFilegr\xc3\xb6sse\tFiledatum\tFilezeit\tCheck\r\n";
const std::string kGdi =
    "GDI\tWindows\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3.10\t220800\t10.03.92\t03:10\t5BFA\r\n";
const std::string kKernel =
    "KERNEL\tWindows\tC:\\WINDOWS\\SYSTEM\\KRNL386.EXE\t3.10\t75490\t10.03.92\t03:10\tD2A7\r\n";

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Writes both texts under fixed names and compares them, so a caller can use one directory for
// many pairs. The name new.tsv is what the error messages of the second text are checked for.
Outcome compare(const testing::TempDirectory& directory, const std::string& before,
                const std::string& after) {
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Compare;
    line.compareOld = directory.write("old.tsv", before);
    line.compareNew = directory.write("new.tsv", after);
    std::ostringstream out, err;
    const int status = cli::RunCompare(line, out, err);
    return {status, out.str(), err.str()};
}

TEST(CompareResults, TableOfResultPairs) {
    const struct {
        const char* what;
        std::string before;
        // Modules of equal name are paired by path first and then in order. With /a and /b before
        // and just /c after, no path agrees, so /a is paired with /c as a changed file and /b is
        // left over as only in OLD.
        std::string after;
        // 0 when the results are the same, also when both are empty, and 1 for any difference, be
        // it a changed, an added or a removed module.
        int status;
        // The whole output is compared, so the order of the lines counts too: an added GDI stands
        // before KERNEL. A pair is named as the new result writes it, which is why gdi appears in
        // small letters when the old one has GDI.
        std::string lines;
    } cases[] = {
        {"same", kEnglish + kGdi + kKernel, kEnglish + kGdi + kKernel, 0,
         "same         GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"
         "same         KERNEL (C:\\WINDOWS\\SYSTEM\\KRNL386.EXE)\n"},
        {"version changed", kEnglish + kGdi,
         kEnglish + "GDI\tWindows\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3.11\t220800\t10.03.92\t03:10\t1234\r\n", 1,
         "changed      GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE): version 3.10 -> 3.11, check 5BFA -> 1234\n"},
        {"check value changed only (the product version is in no column)", kEnglish + kGdi,
         kEnglish + "GDI\tWindows\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3.10\t220800\t10.03.92\t03:10\t0001\r\n", 1,
         "changed      GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE): check 5BFA -> 0001\n"},
        {"module added", kEnglish + kKernel, kEnglish + kGdi + kKernel, 1,
         "only in NEW  GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"
         "same         KERNEL (C:\\WINDOWS\\SYSTEM\\KRNL386.EXE)\n"},
        {"module removed", kEnglish + kGdi + kKernel, kEnglish + kGdi, 1,
         "same         GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"
         "only in OLD  KERNEL (C:\\WINDOWS\\SYSTEM\\KRNL386.EXE)\n"},
        {"German header against English header, LF against CR LF", kGerman + kGdi,
         "Name\tProductname\tFilename\t"
         "Fileversion\tFilesize\tFiledate\tFiletime\tCheck\nGDI\tWindows\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3."
         "10\t220800\t"
         "10.03.92\t03:10\t5BFA\n",
         0, "same         GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"},
        {"names in other letter case are one module", kEnglish + kGdi,
         kEnglish + "gdi\tWindows\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3.10\t220800\t10.03.92\t03:10\t5BFA\r\n", 0,
         "same         gdi (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"},
        {"equal names: matched by file name first",
         kEnglish + "libx.so\t\t/a/libx.so\t1\t10\t1/1/20\t1:00 AM\tAAAA\r\n"
                    "libx.so\t\t/b/libx.so\t2\t20\t1/1/20\t1:00 AM\tBBBB\r\n",
         kEnglish + "libx.so\t\t/b/libx.so\t2\t20\t1/1/20\t1:00 AM\tBBBB\r\n"
                    "libx.so\t\t/a/libx.so\t1\t10\t1/1/20\t1:00 AM\tAAAA\r\n",
         0, "same         libx.so (/a/libx.so)\nsame         libx.so (/b/libx.so)\n"},
        {"equal names: then in order",
         kEnglish + "libx.so\t\t/a/libx.so\t1\t10\t1/1/20\t1:00 AM\tAAAA\r\n"
                    "libx.so\t\t/b/libx.so\t2\t20\t1/1/20\t1:00 AM\tBBBB\r\n",
         kEnglish + "libx.so\t\t/c/libx.so\t1\t10\t1/1/20\t1:00 AM\tAAAA\r\n", 1,
         "changed      libx.so (/c/libx.so): file /a/libx.so -> /c/libx.so\n"
         "only in OLD  libx.so (/b/libx.so)\n"},
        {"both empty", kEnglish, kEnglish, 0, ""},
        {"an empty text is shown as such", kEnglish + kGdi,
         kEnglish + "GDI\t\tC:\\WINDOWS\\SYSTEM\\GDI.EXE\t3.10\t220800\t10.03.92\t03:10\t5BFA\r\n", 1,
         "changed      GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE): product Windows -> (empty)\n"},
        {"a byte-order mark before the header is skipped", "\xEF\xBB\xBF" + kEnglish + kGdi, kEnglish + kGdi,
         0, "same         GDI (C:\\WINDOWS\\SYSTEM\\GDI.EXE)\n"},
        // A name that sets the terminal's title, a version that clears the screen.
        {"control characters are shown escaped",
         kEnglish + "T\x1b]0;owned\x07\t\t/t\xc2\x9b.so\t1\t1\t1/1/20\t1:00 AM\tAAAA\r\n",
         kEnglish + "T\x1b]0;owned\x07\t\t/t\xc2\x9b.so\t1\x1b[2J\t1\t1/1/20\t1:00 AM\tAAAA\r\n", 1,
         "changed      T\\x1b]0;owned\\x07 (/t\\u009b.so): version 1 -> 1\\x1b[2J\n"},
    };
    testing::TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = compare(directory, c.before, c.after);
        EXPECT_EQ(outcome.status, c.status) << c.what << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, c.lines);
        // A difference is an ordinary outcome and not an error, so it leaves the error stream
        // empty even with status 1.
        EXPECT_EQ(outcome.err, "");
    }
}

// A JSON result of one module whose fileSize is `size` as written.
std::string savedJsonOfSize(const std::string& size) {
    // The size goes in without quotes or checks, so a caller can write a fraction, a number too
    // large for any integer type, or a quoted text.
    return R"({"modules": [{"name": "A", "productName": "", "path": "/a", "fileVersion": "", "fileSize": )" +
           size + R"(, "fileDate": "", "fileTime": "", "check": "0000"}]})";
}

// The upper end is the largest signed 64-bit number, 2^63 - 1.
const std::string kSizeError =
    "not a saved result (modules[0].fileSize: expected a whole number from 0 to 9223372036854775807)";

TEST(CompareResults, FilesThatHoldNoResultExitTwo) {
    const struct {
        const char* what;
        // The sizes probe the limit from both sides of the integer types: 2^63 is one too many,
        // and 2^64 - 1 still fits an unsigned integer, so it must be refused rather than wrapped
        // to -1.
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "not a saved result (the file is empty)"},
        {"no header", kGdi, "not a saved result (line 1 is no header row of the result)"},
        {"a tab inside a path breaks the row",
         kEnglish + kKernel + "X\t\t/a\tb\t1\t1\t1/1/20\t1:00 AM\t0000\r\n", ":3: a row of 9 fields, not 8"},
        {"json without modules", "{\"program\": \"x\"}", "not a saved result ("},
        {"json modules that are no array", R"({"modules": {"a": {}}})",
         "not a saved result (modules: expected an array)"},
        {"a size beyond every integer", savedJsonOfSize("1e20"), kSizeError},
        {"a size beyond 63 bits", savedJsonOfSize("18446744073709551615"), kSizeError},
        {"a size one beyond the largest", savedJsonOfSize("9223372036854775808"), kSizeError},
        {"a fraction", savedJsonOfSize("3.7"), kSizeError},
        {"a negative size", savedJsonOfSize("-5"), kSizeError},
        {"a size as text", savedJsonOfSize("\"5\""), kSizeError},
    };
    testing::TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old side is a valid empty result, so the trouble can come from the new text alone.
        const Outcome outcome = compare(directory, kEnglish, c.text);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        // The message must begin with the program and the full path, so that the user knows which
        // of the two files is meant. A line number may follow the colon.
        EXPECT_TRUE(outcome.err.starts_with("tambrix: " + (directory.path() / "new.tsv").string() + ":"))
            << outcome.err;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.what << ": " << outcome.err;
    }

    cli::CommandLine line;
    // This file is not created. The new side is readable, so the single message expected is about
    // the old one.
    line.compareOld = (directory.path() / "missing.tsv").string();
    line.compareNew = directory.write("new.tsv", kEnglish);
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCompare(line, out, err), 2);
    // For a file that cannot be opened, the reason is the system's own text.
    EXPECT_EQ(err.str(), "tambrix: " + line.compareOld + ": No such file or directory\n");
}

TEST(CompareResults, LinesThatCannotBeWrittenAreTrouble) {
    testing::TempDirectory directory;
    cli::CommandLine line;
    line.compareOld = directory.write("old.tsv", kEnglish + kGdi);
    // A file compared with itself would give 0, so the status 2 can come only from the failed
    // stream.
    line.compareNew = line.compareOld;
    std::ostringstream out, err;
    out.setstate(std::ios::badbit); // as a full disk leaves the stream
    EXPECT_EQ(cli::RunCompare(line, out, err), 2);
    EXPECT_EQ(err.str(), "tambrix: the result could not be written\n");
}

TEST(CompareResults, JsonSizesAreReadWholeToTheLargestFileSize) {
    // The two ends of the allowed range, which must be accepted where the sizes just outside it
    // are refused.
    for (const std::string size : {"0", "9223372036854775807"}) {
        SCOPED_TRACE(size);
        const SavedResult result = ParseSavedResult(savedJsonOfSize(size), "new.json");
        ASSERT_EQ(result.modules.size(), 1u);
        // The digits must come back exactly. A detour through a double would turn
        // 9223372036854775807 into 9223372036854775808.
        EXPECT_EQ(result.modules[0][ResultColumn::FileSize], size);
    }
}

TEST(CompareResults, OnlyARegularFileWithinTheLimitIsRead) {
    testing::TempDirectory directory;
    const std::string fifo = (directory.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (directory.path() / "zero").string();
    // The outcome is kept instead of asserted, so that the other cases still run for a user who
    // may not create the node.
    const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const std::string big = directory.write("big.tsv", kEnglish);
    // One byte beyond the limit: 256 times 1048576 is 268435456, and 1 is added. A limit that was
    // off by one would let this file through.
    std::filesystem::resize_file(big, (256u << 20) + 1); // sparse
    const struct {
        std::string path;
        // The exact reason, which shows that each path was refused for its kind or size and not
        // because its content failed to parse.
        std::string problem;
    } cases[] = {
        {directory.path().string(), "Is a directory"},
        {fifo, "not a regular file"},   // would block in open without a writer
        {device, "not a regular file"}, // would fill the memory
        {big, "larger than 256 MiB, the most that is read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path == device && !madeDevice)
            continue; // only root may make a device node
        cli::CommandLine line;
        line.compareOld = directory.write("old.tsv", kEnglish);
        // The path is used as the new side, so the old file is valid and each message concerns the
        // path under test.
        line.compareNew = c.path;
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunCompare(line, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "tambrix: " + c.path + ": " + c.problem + "\n");
    }
}

TEST(CompareResults, WholeTextsOfJsonAreCutLikeTheGridsAgainstTabSeparatedOnes) {
    const std::string version = "1.2.3.4.5.6.7.8.9.10.11"; // 23 characters, the grid keeps 20
    const std::string json =
        R"({"modules": [{"name": "A", "productName": "P", "path": "/a", "fileVersion": ")" + version +
        R"(", "fileSize": 10, "fileDate": "1/1/20", "fileTime": "1:00 AM", "check": "AAAA"}]})";
    const SavedResult whole = ParseSavedResult(json, "new.json");
    // The first 20 characters are 1.2.3.4.5.6.7.8.9.10, so the cut text has lost the .11 at the
    // end.
    const SavedResult cut = ParseSavedResult(
        kEnglish + "A\tP\t/a\t" + version.substr(0, 20) + "\t10\t1/1/20\t1:00 AM\tAAAA\r\n", "old.tsv");
    // The cut must be applied whichever side is the tab-separated one; otherwise the same file
    // would show as changed just because one form shortens its version. Hence both directions are
    // tried.
    EXPECT_TRUE(ResultsAreSame(CompareResults(cut, whole)));
    EXPECT_TRUE(ResultsAreSame(CompareResults(whole, cut)));
    EXPECT_TRUE(ResultsAreSame(CompareResults(whole, whole)));
}

TEST(CompareResults, AClipboardTextInWindows1252IsReadToo) {
    // The byte F6 is the letter ö in Windows-1252 but is not valid UTF-8 here, so the text has to
    // be recognised as the older encoding before its header can match.
    const SavedResult result = ParseSavedResult(
        "Name\tProduktname\tFilename\tFileversion\tFilegr\xf6sse\tFiledatum\tFilezeit\tCheck\r\n"
        "K\xc4SE\t\tC:\\K.DLL\t\t1\t???\t???\t0000\r\n",
        "paste.txt");
    ASSERT_EQ(result.modules.size(), 1u);
    // The name comes out in UTF-8: the single byte C4 has become the two bytes C3 84.
    EXPECT_EQ(result.modules[0][ResultColumn::Name], "K\xc3\x84SE");
}

TEST(CompareWith, ACheckComparedWithASavedResultExitsAsDiffDoes) {
    testing::TempDirectory directory;
    // The settings are looked for in an empty place inside the temporary directory, so those of
    // the user who runs the test cannot change the result.
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    // Runs one check without a window and returns its status, with the printed text in out.
    // Without compareWith the text is the result itself; with it, the text holds the comparison.
    auto check = [&](const std::string& program, std::optional<std::string> compareWith, std::string& out) {
        cli::CommandLine line;
        line.action = cli::CommandLine::Action::Check;
        // A fixed example world takes the place of the machine's own files, so the modules found
        // do not depend on where the test runs.
        line.worldFile = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";
        line.programPath = program;
        line.compareWith = std::move(compareWith);
        std::ostringstream outStream, err;
        // An empty input, so a check that tried to read from it would meet the end at once instead
        // of waiting.
        std::istringstream in;
        const int status = cli::RunHeadlessCheck(line, outStream, err, in);
        out = outStream.str();
        return status;
    };
    std::string saved, out;
    // The first run gives the text that serves as the saved result. Nothing after it makes sense
    // if it fails, so the test stops here.
    ASSERT_EQ(check("C:\\WINDOWS\\WRITE.EXE", std::nullopt, saved), 0);
    const std::string file = directory.write("write.tsv", saved);

    EXPECT_EQ(check("C:\\WINDOWS\\WRITE.EXE", file, out), 0);
    // Searched for rather than compared whole, because the program's other modules have lines of
    // their own.
    EXPECT_NE(out.find("same         WRITE (C:\\WINDOWS\\WRITE.EXE)\n"), std::string::npos) << out;
    EXPECT_EQ(check("C:\\WINDOWS\\NOTEPAD.EXE", file, out), 1);
    // The saved result is the old side and the fresh check the new one, so WRITE, which the check
    // of NOTEPAD does not find, is only in OLD.
    EXPECT_NE(out.find("only in OLD  WRITE (C:\\WINDOWS\\WRITE.EXE)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("only in NEW  NOTEPAD (C:\\WINDOWS\\NOTEPAD.EXE)\n"), std::string::npos) << out;
    // A saved result that is missing gives status 2, apart from the 1 of a difference, and no
    // result is printed.
    EXPECT_EQ(check("C:\\WINDOWS\\WRITE.EXE", file + ".missing", out), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(check("C:\\NO\\SUCH.EXE", file, out), 2); // the check did not finish
}

TEST(CompareWith, TheJsonAndTheTabSeparatedFormOfOneCheckReadBackAsTheSameCells) {
    testing::TempDirectory directory;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    // Runs the check in one format and reads its output back, so writer and reader are tested
    // together.
    auto result = [](const std::string& program, cli::OutputFormat format) {
        cli::CommandLine line;
        line.action = cli::CommandLine::Action::Check;
        line.worldFile = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";
        line.programPath = program;
        line.format = format;
        std::ostringstream out, err;
        std::istringstream in;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(cli::RunHeadlessCheck(line, out, err, in), 0) << err.str();
        return ParseSavedResult(out.str(), program);
    };
    // CALC's result holds a missing file (size 0, date and time "???"), EDIT's a file without version data.
    for (const char* program : {"C:\\APPS\\CALC.EXE", "C:\\APPS\\EDIT.EXE"}) {
        SCOPED_TRACE(program);
        const SavedResult json = result(program, cli::OutputFormat::Json);
        const SavedResult tsv = result(program, cli::OutputFormat::Tsv);
        // The loop below uses one index for both lists, so the test must stop here when their
        // lengths differ.
        ASSERT_EQ(json.modules.size(), tsv.modules.size());
        // Two results with no modules, or with the program alone, would agree too easily to prove
        // anything.
        EXPECT_GT(json.modules.size(), 1u);
        // Module by module, so that a failure names the index at which the two forms part.
        for (std::size_t i = 0; i < json.modules.size(); ++i)
            EXPECT_EQ(json.modules[i].cells, tsv.modules[i].cells) << "module " << i;
    }
}

TEST(CompareWith, ASavedJsonResultIsComparedByTheFactsOfTheCheck) {
    testing::TempDirectory directory;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    // Like the check of the first test, but the result is written as JSON, which carries facts
    // beside the texts, and changesOnly can be chosen.
    auto check = [&](std::optional<std::string> compareWith, bool changesOnly, std::string& out) {
        cli::CommandLine line;
        line.action = cli::CommandLine::Action::Check;
        line.worldFile = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";
        line.programPath = "C:\\WINDOWS\\WRITE.EXE";
        line.format = cli::OutputFormat::Json;
        line.compareWith = std::move(compareWith);
        line.changesOnly = changesOnly;
        std::ostringstream outStream, err;
        std::istringstream in;
        const int status = cli::RunHeadlessCheck(line, outStream, err, in);
        out = outStream.str();
        return status;
    };
    std::string saved, out;
    ASSERT_EQ(check(std::nullopt, false, saved), 0);
    // The date and time texts of the saved result written as another locale writes them: the facts agree.
    const std::string file = directory.write("write.json", [&] {
        std::string text = saved;
        // Ten characters are replaced, the eight of the date and its two quotes. The new text does
        // not contain the old one, so the loop comes to an end.
        for (std::size_t at; (at = text.find("\"10.03.92\"")) != std::string::npos;)
            text.replace(at, 10, "\"3/10/92\"");
        return text;
    }());
    // The date texts now disagree in every place where 10.03.92 stood, yet the status must be 0.
    EXPECT_EQ(check(file, false, out), 0) << out;
    // The comparison is printed as lines of text even though the check's own format is JSON.
    EXPECT_NE(out.find("same         WRITE (C:\\WINDOWS\\WRITE.EXE)\n"), std::string::npos) << out;
    // With changesOnly the lines of equal modules are dropped, while the status stays what it was
    // without it.
    EXPECT_EQ(check(file, true, out), 0);
    EXPECT_EQ(out, "") << "only the differences, and there are none";
}

} // namespace
} // namespace tambrix
