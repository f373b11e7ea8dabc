// Two saved results compared: the lines printed and the exit status of --compare, for a table of pairs.
#include "compare/ResultComparison.h"
#include "cli/CompareCommand.h"
#include "cli/HeadlessCheck.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace tambrix {
namespace {

const std::string kEnglish =
    "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n";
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
        std::string after;
        int status;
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
    };
    testing::TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = compare(directory, c.before, c.after);
        EXPECT_EQ(outcome.status, c.status) << c.what << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, c.lines);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(CompareResults, FilesThatHoldNoResultExitTwo) {
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "not a saved result (the file is empty)"},
        {"no header", kGdi, "not a saved result (line 1 is no header row of the result)"},
        {"a tab inside a path breaks the row",
         kEnglish + kKernel + "X\t\t/a\tb\t1\t1\t1/1/20\t1:00 AM\t0000\r\n", ":3: a row of 9 fields, not 8"},
        {"json without modules", "{\"program\": \"x\"}", "not a saved result ("},
    };
    testing::TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = compare(directory, kEnglish, c.text);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("tambrix: " + (directory.path() / "new.tsv").string() + ":"))
            << outcome.err;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.what << ": " << outcome.err;
    }

    cli::CommandLine line;
    line.compareOld = (directory.path() / "missing.tsv").string();
    line.compareNew = directory.write("new.tsv", kEnglish);
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCompare(line, out, err), 2);
    EXPECT_EQ(err.str(), "tambrix: " + line.compareOld + ": No such file or directory\n");
}

TEST(CompareResults, WholeTextsOfJsonAreCutLikeTheGridsAgainstTabSeparatedOnes) {
    const std::string version = "1.2.3.4.5.6.7.8.9.10.11"; // 23 characters, the grid keeps 20
    const std::string json =
        R"({"modules": [{"name": "A", "productName": "P", "path": "/a", "fileVersion": ")" + version +
        R"(", "fileSize": 10, "fileDate": "1/1/20", "fileTime": "1:00 AM", "check": "AAAA"}]})";
    const SavedResult whole = ParseSavedResult(json, "new.json");
    const SavedResult cut = ParseSavedResult(
        kEnglish + "A\tP\t/a\t" + version.substr(0, 20) + "\t10\t1/1/20\t1:00 AM\tAAAA\r\n", "old.tsv");
    EXPECT_TRUE(ResultsAreSame(CompareResults(cut, whole)));
    EXPECT_TRUE(ResultsAreSame(CompareResults(whole, cut)));
    EXPECT_TRUE(ResultsAreSame(CompareResults(whole, whole)));
}

TEST(CompareResults, AClipboardTextInWindows1252IsReadToo) {
    const SavedResult result = ParseSavedResult(
        "Name\tProduktname\tFilename\tFileversion\tFilegr\xf6sse\tFiledatum\tFilezeit\tCheck\r\n"
        "K\xc4SE\t\tC:\\K.DLL\t\t1\t???\t???\t0000\r\n",
        "paste.txt");
    ASSERT_EQ(result.modules.size(), 1u);
    EXPECT_EQ(result.modules[0].name, "K\xc3\x84SE");
}

TEST(CompareWith, ACheckComparedWithASavedResultExitsAsDiffDoes) {
    testing::TempDirectory directory;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    auto check = [&](const std::string& program, std::optional<std::string> compareWith, std::string& out) {
        cli::CommandLine line;
        line.action = cli::CommandLine::Action::Check;
        line.worldFile = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";
        line.programPath = program;
        line.compareWith = std::move(compareWith);
        std::ostringstream outStream, err;
        std::istringstream in;
        const int status = cli::RunHeadlessCheck(line, outStream, err, in);
        out = outStream.str();
        return status;
    };
    std::string saved, out;
    ASSERT_EQ(check("C:\\WINDOWS\\WRITE.EXE", std::nullopt, saved), 0);
    const std::string file = directory.write("write.tsv", saved);

    EXPECT_EQ(check("C:\\WINDOWS\\WRITE.EXE", file, out), 0);
    EXPECT_NE(out.find("same         WRITE (C:\\WINDOWS\\WRITE.EXE)\n"), std::string::npos) << out;
    EXPECT_EQ(check("C:\\WINDOWS\\NOTEPAD.EXE", file, out), 1);
    EXPECT_NE(out.find("only in OLD  WRITE (C:\\WINDOWS\\WRITE.EXE)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("only in NEW  NOTEPAD (C:\\WINDOWS\\NOTEPAD.EXE)\n"), std::string::npos) << out;
    EXPECT_EQ(check("C:\\WINDOWS\\WRITE.EXE", file + ".missing", out), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(check("C:\\NO\\SUCH.EXE", file, out), 2); // the check did not finish
}

} // namespace
} // namespace tambrix
