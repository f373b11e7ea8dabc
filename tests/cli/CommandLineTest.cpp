#include "cli/CommandLine.h"

#include "base/Config.h"

#include <gtest/gtest.h>

#include "support/ProcessGuard.h"
#include "support/TempDirectory.h"
#include "support/WaitFor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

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
    // Help wins over a check that is otherwise complete.
    EXPECT_EQ(ParseCommandLine({"--check", "/bin/true", "--help"}).action, CommandLine::Action::Help);
}

TEST(ParseCommandLine, AReportFileGoesWithACheck) {
    EXPECT_EQ(ParseCommandLine({"--report", "r.pdf", "--check", "C:\\A.EXE"}).reportFile, "r.pdf");
    EXPECT_EQ(ParseCommandLine({"--check", "C:\\A.EXE"}).reportFile, std::nullopt);
    // A report needs a check to report on, and the option needs a file name after it; either lack
    // is an error.
    EXPECT_THROW(ParseCommandLine({"--report", "r.pdf"}), CommandLineError);
    EXPECT_THROW(ParseCommandLine({"--check", "C:\\A.EXE", "--report"}), CommandLineError);
}

TEST(ParseCommandLine, ReadsTheOptionsOfFormatsComparisonsAndProcesses) {
    CommandLine line = ParseCommandLine({"--check", "xclock", "--format", "json"});
    EXPECT_EQ(line.action, CommandLine::Action::Check);
    EXPECT_EQ(line.format, OutputFormat::Json);
    EXPECT_EQ(ParseCommandLine({"--check=a", "--format=table"}).format, OutputFormat::Table);
    EXPECT_EQ(ParseCommandLine({"--check", "a"}).format, OutputFormat::Tsv);

    line = ParseCommandLine({"--compare", "old.tsv", "new.json"});
    EXPECT_EQ(line.action, CommandLine::Action::Compare);
    EXPECT_EQ(line.compareOld, "old.tsv");
    EXPECT_EQ(line.compareNew, "new.json");
    EXPECT_TRUE(line.compareMore.empty());
    EXPECT_FALSE(line.changesOnly);
    line = ParseCommandLine({"--compare", "base.json", "a.json", "-", "c.json", "--changes-only"});
    EXPECT_EQ(line.compareOld, "base.json");
    EXPECT_EQ(line.compareNew, "a.json");
    EXPECT_EQ(line.compareMore, (std::vector<std::string>{"-", "c.json"}));
    EXPECT_TRUE(line.changesOnly);

    line = ParseCommandLine({"--pid", "12", "--pid", "xclock", "--compare-with", "old.tsv"});
    EXPECT_EQ(line.action, CommandLine::Action::Processes);
    EXPECT_EQ(line.processes, (std::vector<std::string>{"12", "xclock"}));
    EXPECT_EQ(line.compareWith, "old.tsv");

    line = ParseCommandLine({"--check", "a", "--report", "r.pdf"});
    EXPECT_EQ(line.reportFile, "r.pdf");
    EXPECT_EQ(ParseCommandLine({"--version"}).action, CommandLine::Action::Version);
    EXPECT_EQ(ParseCommandLine({"--bogus", "--help"}).action, CommandLine::Action::Help);
}

// The first double dash divides the line: what stands before it is parsed, and what follows is
// passed on untouched, including empty words, further double dashes and names of our own options.
// A double dash with nothing after it is the same as none.
TEST(ParseCommandLine, TheWordsAfterTheFirstDoubleDashAreTheProgramsArguments) {
    using Words = std::vector<std::string>;
    const struct {
        const char* name;
        Words arguments;
        Words programArguments;
        bool endProgram;
    } cases[] = {
        {"none", {"--check", "p"}, {}, false},
        {"a bare double dash", {"--check", "p", "--"}, {}, false},
        {"words as they are",
         {"--check", "p", "--", "-c", "import ssl", ""},
         {"-c", "import ssl", ""},
         false},
        {"options of ours after it are the program's",
         {"--check", "p", "--", "--help", "--end", "--check", "q", "--"},
         {"--help", "--end", "--check", "q", "--"},
         false},
        {"options before it are ours", {"--end", "--check", "p", "--format", "json", "--", "x"}, {"x"}, true},
        {"SHELL after it is a word like any other", {"--check", "p", "--", "SHELL"}, {"SHELL"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Check);
        EXPECT_EQ(line.programPath, "p");
        EXPECT_EQ(line.programArguments, c.programArguments);
        EXPECT_EQ(line.endProgram, c.endProgram);
    }
    // This --help stands before the double dash, so it is ours and replaces the check.
    EXPECT_EQ(ParseCommandLine({"--check", "p", "--help", "--", "x"}).action, CommandLine::Action::Help);
}

TEST(ParseCommandLine, RefusesOptionsThatDoNotGoTogether) {
    const std::vector<std::vector<std::string>> refused = {
        {"--check", "a", "--pid", "1"},
        {"--compare", "a"},
        {"--compare", "a", "b", "--check", "c"},
        {"--compare", "a", "b", "--world", "w.json"},
        {"--compare-with", "a"},
        {"--format", "json"},
        {"--check", "a", "--format", "xml"},
        {"--check", "a", "--format", "json", "--compare-with", "b"},
        {"--pid", "1", "--world", "w.json"},
        {"--pid", "1", "--extended"},
        {"--pid", ""},
        {"--report", "r.pdf"},
        {"--check", "a", "stray"},
        {"--check", "a", "stray", "--", "x"},
        // The program's arguments and --end go with a check only; the program comes before the arguments.
        {"--", "x"},
        {"--pid", "1", "--", "x"},
        {"--compare", "a", "b", "--"},
        {"--check", "--", "x"},
        {"--end"},
        {"--pid", "1", "--end"},
        // Standard input can be read only once.
        {"--compare", "-", "-"},
        {"--compare", "a", "-", "b", "-"},
        // Only the differences of a comparison.
        {"--check", "a", "--changes-only"},
        {"--changes-only"},
        {"--check", "a", "--extended", "--compare-with", "-"},
    };
    for (const auto& arguments : refused)
        EXPECT_THROW(ParseCommandLine(arguments), CommandLineError) << ::testing::PrintToString(arguments);
}

// Qt's standard options are the window's: set aside with their values, as Qt takes them out of the
// arguments when the window starts, and never mistaken for ours or ours for them.
TEST(ParseCommandLine, QtsOptionsGoToTheWindowWithTheirValues) {
    using Words = std::vector<std::string>;
    const struct {
        const char* name;
        Words arguments;
        Words qtWords;
        std::optional<std::string> worldFile;
    } cases[] = {
        {"a style", {"-style", "fusion"}, {"-style", "fusion"}, std::nullopt},
        {"two dashes, and a value after =",
         {"--style=fusion", "--platform", "xcb"},
         {"--style=fusion", "--platform", "xcb"},
         std::nullopt},
        {"beside a world, and words the window ignores",
         {"shell", "-stylesheet", "dark.qss", "--world", "w.json", "-reverse", "x"},
         {"-stylesheet", "dark.qss", "-reverse"},
         "w.json"},
        {"the display and geometry of X11, a session to restore",
         {"-display", ":1", "-geometry", "640x480+0+0", "-session", "1a2b", "-widgetcount"},
         {"-display", ":1", "-geometry", "640x480+0+0", "-session", "1a2b", "-widgetcount"},
         std::nullopt},
        {"a value that looks like an option of ours is Qt's",
         {"-qwindowtitle", "--check", "-platform", "offscreen"},
         {"-qwindowtitle", "--check", "-platform", "offscreen"},
         std::nullopt},
        {"a value of ours that looks like Qt's is ours", {"--world", "-display"}, {}, "-display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Window);
        Words qtWords;
        for (const QtWindowOption& option : line.qtOptions)
            qtWords.insert(qtWords.end(), option.words.begin(), option.words.end());
        EXPECT_EQ(qtWords, c.qtWords);
        EXPECT_EQ(line.worldFile, c.worldFile);
    }
    EXPECT_TRUE(ChoosesTheDisplay(ParseCommandLine({"-platform", "offscreen"}).qtOptions));
    EXPECT_TRUE(ChoosesTheDisplay(ParseCommandLine({"--display", ":1"}).qtOptions));
    EXPECT_FALSE(ChoosesTheDisplay(ParseCommandLine({"-style", "fusion", "-geometry", "9x9"}).qtOptions));
    EXPECT_EQ(ParseCommandLine({"-style", "fusion", "--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(ParseCommandLine({"SHELL", "-style"}).action, CommandLine::Action::EndAtOnce);
    EXPECT_EQ(ParseCommandLine({"--check", "-style"}).programPath, "-style");

    // Beside the commands that open no window, without a value, or in a form Qt does not take: refused.
    const std::pair<Words, std::string> refused[] = {
        {{"--check", "a", "-style", "fusion"},
         "-style is an option of Qt's for the window; --check opens none"},
        {{"--pid", "1", "-platform", "offscreen"},
         "-platform is an option of Qt's for the window; --pid opens none"},
        {{"--compare", "a", "b", "-reverse"},
         "-reverse is an option of Qt's for the window; --compare opens none"},
        {{"--replaced", "-geometry", "9x9"},
         "-geometry is an option of Qt's for the window; --replaced opens none"},
        {{"-style"}, "-style needs a value (it is an option of Qt's for the window)"},
        {{"-platform=offscreen"}, "unknown argument: -platform=offscreen"},
        {{"-stile", "fusion"}, "unknown argument: -stile"},
    };
    for (const auto& [arguments, text] : refused) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        try {
            ParseCommandLine(arguments);
            ADD_FAILURE() << "taken";
        } catch (const CommandLineError& error) {
            EXPECT_EQ(error.text, text);
        }
    }
}

TEST(UsageText, NamesEveryOptionOnceWithTheExitStatusesAndTwoExamples) {
    const std::string usage = UsageText();
    for (const char* option :
         {"--check", "-- ARG", "--extended", "--end", "--world", "--pid", "--format", "--compare OLD",
          "--compare BASE", "--compare-with", "--changes-only", "--report", "--help", "--version"})
        EXPECT_NE(usage.find("\n  " + std::string(option)), std::string::npos) << option;
    // One line each: fifteen option lines and no continuation lines indented under them.
    std::istringstream lines(usage);
    int optionLines = 0;
    for (std::string line; std::getline(lines, line);) {
        optionLines += line.starts_with("  --");
        EXPECT_FALSE(line.starts_with("        ")) << line;
        EXPECT_LE(line.size(), 110u) << line;
    }
    EXPECT_EQ(optionLines, 15);
    EXPECT_NE(usage.find("left\nrunning after the check"), std::string::npos);
    EXPECT_NE(usage.find("argv[0]'s base name"), std::string::npos) << "what --pid NAME matches";
    EXPECT_NE(usage.find("Qt's standard options"), std::string::npos) << "what the window also takes";
    EXPECT_NE(usage.find("Exit status:"), std::string::npos);
    EXPECT_NE(usage.find("Examples:\n  tambrix "), std::string::npos);
    EXPECT_EQ(VersionText(), "tambrix " TAMBRIX_VERSION "\n");
}

// SHELL is compared with case and looked for in first place only; whatever follows it is not even
// checked. Other loose words lead to the window as long as no action is given, but beside --check
// they are an error.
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
    // In these cases 0 means done, 1 that no process was found for --pid, and 2 that the
    // arguments, an input file or the display made a start impossible. 2147483647 is above the
    // highest process number Linux gives out, so no process can have it.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"SHELL", 0},
        {"SHELL x y", 0},
        {"--help", 0},
        {"--version", 0},
        {"--bogus", 2},
        {"shell", 2},
        {"--world /nonexistent/w.json --check A.EXE", 2},
        {"--compare /nonexistent/a /nonexistent/b", 2},
        {"--pid 2147483647", 1},
        {"--pid no-such-program-runs", 1},
        {"--world /nonexistent/w.json --check A.EXE --compare-with /nonexistent/a", 2},
        {"--compare - -", 2},
        {"--world /dev/zero --check A.EXE", 2}, // only read from regular files: no endless read
        {"--compare /dev/zero /dev/null", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Without a display: "shell" is an ordinary start, which finds no display and ends with 2.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                    std::string(TAMBRIX_BINARY) + " " + c.arguments +
                                    " >/dev/null 2>&1 </dev/null";
        // std::system returns a wait status, not the exit status itself, so it has to be taken
        // apart with the two macros.
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result));
        EXPECT_EQ(WEXITSTATUS(result), c.status);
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
    EXPECT_EQ(::waitpid(window.pid(), &status, WNOHANG), 0) << "the window ended";
}

// Qt's options reach Qt: -platform opens the window where no display is set, and Qt itself names the
// style that -style asks for and that it does not have.
TEST(TambrixCommand, QtsOptionsReachTheWindowsApplication) {
    testing::TempDirectory directory;
    const std::string errors = (directory.path() / "errors").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("XDG_CONFIG_HOME", directory.path().c_str(), 1);
        const int quiet = ::open("/dev/null", O_RDWR);
        const int error = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(quiet, 0), ::dup2(quiet, 1), ::dup2(error, 2);
        ::execl(TAMBRIX_BINARY, TAMBRIX_BINARY, "-platform", "offscreen", "-style", "no-such-style",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    testing::ProcessGuard window(child);
    const auto said = [&] {
        std::ifstream file(errors);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.find("'no-such-style'") != std::string::npos;
    };
    EXPECT_TRUE(testing::WaitFor(said, std::chrono::seconds(20)));
    EXPECT_TRUE(testing::WaitFor(
        [&] { return std::filesystem::exists(directory.path() / "tambrix" / "TAMBRIX.INI"); },
        std::chrono::seconds(20)))
        << "the window did not open";
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the window ended";
    window.signal(SIGKILL);
    ::waitpid(child, &status, 0);
}

TEST(TambrixCommand, ErrorLinesBeginWithTheProgramsName) {
    for (const char* arguments : {"--bogus", "--check", "--format json",
                                  "--compare /nonexistent/a /nonexistent/b", "--pid 2147483647"}) {
        // The order of the redirections matters: standard error is first joined to the pipe, and
        // only then is standard output sent away. The other way round, both would end in /dev/null
        // and nothing could be read.
        const std::string command =
            std::string(TAMBRIX_BINARY) + " " + arguments + " 2>&1 >/dev/null </dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
        EXPECT_TRUE(text.starts_with("tambrix: ")) << arguments << ": " << text;
        // The first line break must also be the last character, so a second line or a missing line
        // end fails here.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << arguments << ": " << text; // one line
    }
}

} // namespace
} // namespace tambrix::cli
