#include "support/CommandOutput.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tambrix::cli {
namespace {

namespace fs = std::filesystem;

// The tambrix command as a user runs it: without a display, on the example machine.
class HeadlessReportTest : public ::testing::Test {
protected:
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

} // namespace
} // namespace tambrix::cli
