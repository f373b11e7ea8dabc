#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include "support/ProcessGuard.h"
#include "support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(ParseCommandLine({"shell"}).action, CommandLine::Action::Window);
    EXPECT_EQ(ParseCommandLine({"--world", "w.json", "Shell", "x"}).action, CommandLine::Action::Window);
    EXPECT_EQ(ParseCommandLine({"x", "SHELL"}).action, CommandLine::Action::Window);
    EXPECT_THROW(ParseCommandLine({"--check", "/bin/true", "shell"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--check"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--extended"}), CommandLineError);
}

TEST(TambrixCommand, ExitStatusesOfTheArguments) {
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"SHELL", 0},   {"SHELL x y", 0}, {"--help", 0},
        {"--bogus", 2}, {"shell", 2},     {"--world /nonexistent/w.json --check A.EXE", 2},
    };
    for (const auto& c : cases) {
        // Without a display: "shell" is an ordinary start, which finds no display and ends with 2.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                    std::string(TAMBRIX_BINARY) + " " + c.arguments +
                                    " >/dev/null 2>&1 </dev/null";
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(result), c.status) << c.arguments;
    }
}

TEST(TambrixCommand, ShellEndsBeforeItTouchesTheSettingsAndShellInLowerCaseOpensTheWindow) {
    testing::TempDirectory config;
    const std::string settings = (config.path() / "tambrix" / "TAMBRIX.INI").string();
    const auto startWith = [&](const char* argument, const char* more) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            const int quiet = ::open("/dev/null", O_RDWR);
            ::dup2(quiet, 0), ::dup2(quiet, 1), ::dup2(quiet, 2);
            ::execl(TAMBRIX_BINARY, TAMBRIX_BINARY, argument, more, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    };

    // SHELL ends at once, also where a window could open, and reads and writes no settings.
    int status = -1;
    ::waitpid(startWith("SHELL", "--bogus"), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(config.path() / "tambrix"));

    // shell is an ordinary start: the window opens (writing the language at once) and stays open.
    testing::ProcessGuard window(startWith("shell", "words"));
    bool written = false;
    for (int wait = 0; wait < 1000 && !written; ++wait) {
        written = std::filesystem::exists(settings);
        if (!written)
            ::usleep(10000);
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(::waitpid(window.pid, &status, WNOHANG), 0) << "the window ended";
}

} // namespace
} // namespace tambrix::cli
