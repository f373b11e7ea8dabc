/*
 * Runs the built command through a shell with --check and --report, then judges it by exit status,
 * standard output, captured error text and what lies at the report path. The fixture gives each
 * test a temporary directory that holds its configuration, report and error file, so the user's
 * own settings play no part. A test picks a report path, calls run(), and reads the error file
 * back with read(). The cases are a report that succeeds, a path whose directory is absent, and
 * paths that name a pipe or a link.
 */
#include "support/CommandOutput.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace tambrix::cli {
namespace {

namespace fs = std::filesystem;

// The tambrix command as a user runs it: without a display, on the example machine.
class HeadlessReportTest : public ::testing::Test {
protected:
    // Errors go to a file, which keeps the result's out to the table alone. Single quotes stop the
    // shell from treating the backslashes in C:\APPS\EDIT.EXE as escapes; the file names passed in
    // must therefore hold no single quote.
    testing::CommandResult run(const std::string& reportFile, const std::string& errFile) {
        return testing::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME='" +
                                   (directory.path() / "config").string() + "' " + TAMBRIX_BINARY +
                                   " --world '" + TAMBRIX_SOURCE_DIR + "/examples/win31.json' --check " +
                                   "'C:\\APPS\\EDIT.EXE' --report '" + reportFile + "' 2>'" + errFile + "'");
    }
    std::string read(const std::string& file) const { return testing::RunCommand("cat '" + file + "'").out; }

    testing::TempDirectory directory;
};

TEST_F(HeadlessReportTest, WritesTheReportBesidesTheClipboardText) {
    const std::string report = (directory.path() / "edit.pdf").string();
    const std::string err = (directory.path() / "err.txt").string();
    const testing::CommandResult result = run(report, err);
    ASSERT_EQ(result.status, 0) << read(err);
    // With position 0, rfind can match only at the start, so this tests for a prefix.
    EXPECT_EQ(result.out.rfind("Name\tProductname\tFilename\t", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("EDIT\tNordwind Edit\tC:\\APPS\\EDIT.EXE"), std::string::npos);
    EXPECT_EQ(testing::PdfInfo(report, "Pages"), "1");
    const std::string text = testing::PdfText(report);
    EXPECT_NE(text.find("Modules in use by C:\\APPS\\EDIT.EXE on "), std::string::npos) << text;
    EXPECT_NE(text.find("EDITHLP"), std::string::npos);
}

TEST_F(HeadlessReportTest, AReportThatCannotBeWrittenEndsWithStatusOneAndNoFile) {
    const std::string report = (directory.path() / "missing" / "edit.pdf").string();
    const std::string err = (directory.path() / "err.txt").string();
    const testing::CommandResult result = run(report, err);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(read(err).find("tambrix: the report cannot be written to " + report + ": no such directory"),
              std::string::npos)
        << read(err);
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(HeadlessReportTest, WhatIsNoFileIsRefusedBeforeTheCheckAndALinkIsFollowed) {
    const std::string err = (directory.path() / "err.txt").string();
    const std::string fifo = (directory.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const testing::CommandResult refused = run(fifo, err);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "") << "the check did not run";
    EXPECT_EQ(read(err), "tambrix: the report cannot be written to " + fifo + ": it is a named pipe\n");
    // The refusal must leave the pipe in place, not put a file there.
    EXPECT_TRUE(fs::is_fifo(fifo));

    const std::string target = directory.write("reports/edit.pdf", "the previous report");
    const std::string link = (directory.path() / "edit.pdf").string();
    fs::create_symlink(target, link);
    const testing::CommandResult followed = run(link, err);
    EXPECT_EQ(followed.status, 0) << read(err);
    // Replacing the link with a new file would pass the status check but leave the old text in the
    // target, which is no PDF.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing::PdfInfo(target, "Pages"), "1");
}

} // namespace
} // namespace tambrix::cli
