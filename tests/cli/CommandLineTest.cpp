#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace tambrix::cli {
namespace {

TEST(ParseCommandLine, ReadsTheCheckOptions) {
    const CommandLine line = ParseCommandLine({"--world", "w.json", "--check", "C:\\A.EXE", "--extended"});
    EXPECT_EQ(line.action, CommandLine::Action::Check);
    EXPECT_EQ(line.worldFile, "w.json");
    EXPECT_EQ(line.programPath, "C:\\A.EXE");
    EXPECT_TRUE(line.extendedSearch);
    EXPECT_EQ(ParseCommandLine({}).action, CommandLine::Action::Window);
    EXPECT_EQ(ParseCommandLine({"--check", "/bin/true", "--help"}).action, CommandLine::Action::Help);
}

TEST(ParseCommandLine, AReportFileGoesWithACheck) {
    EXPECT_EQ(ParseCommandLine({"--report", "r.pdf", "--check", "C:\\A.EXE"}).reportFile, "r.pdf");
    EXPECT_EQ(ParseCommandLine({"--check", "C:\\A.EXE"}).reportFile, std::nullopt);
    EXPECT_THROW(ParseCommandLine({"--report", "r.pdf"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--check", "C:\\A.EXE", "--report"}), CommandLineError);
}

TEST(ParseCommandLine, ShellEndsAtOnceOnlyAsTheExactFirstWord) {
    EXPECT_EQ(ParseCommandLine({"SHELL"}).action, CommandLine::Action::EndAtOnce);
    EXPECT_EQ(ParseCommandLine({"SHELL", "--bogus"}).action, CommandLine::Action::EndAtOnce);
    EXPECT_THROW(ParseCommandLine({"shell"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--check"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--extended"}), CommandLineError);
}

TEST(TambrixCommand, ExitStatusesOfTheArguments) {
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"SHELL", 0}, {"SHELL x y", 0}, {"--help", 0}, {"--bogus", 2}, {"shell", 2},
        {"--world /nonexistent/w.json --check A.EXE", 2},
    };
    for (const auto& c : cases) {
        const std::string command = std::string(TAMBRIX_BINARY) + " " + c.arguments + " >/dev/null 2>&1 </dev/null";
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(result), c.status) << c.arguments;
    }
}

} // namespace
} // namespace tambrix::cli
