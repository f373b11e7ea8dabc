// The headless command run as a user runs it: as its own process, with pipes for its streams.
#include "base/FileContent.h"
#include "support/CommandOutput.h"
#include "support/CompiledLocales.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "support/WaitFor.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tambrix::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The command running with its standard input on a pipe we write, and standard output and error on pipes
// we read; `outputFile` names a file to take standard output instead. Killed at the end if still running.
class Command {
public:
    explicit Command(std::vector<std::string> arguments, const std::string& outputFile = {}) {
        int input[2], output[2], error[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(error, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        if (outputFile.empty())
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, error[1], 2);
        arguments.insert(arguments.begin(), TAMBRIX_BINARY);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, TAMBRIX_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        ::close(error[1]);
        m_input = input[1];
        m_output = output[0];
        m_error = error[0];
    }
    ~Command() {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (const int fd : {m_input, m_output, m_error})
            ::close(fd);
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Reads both output pipes until `done` holds for what standard error says, or until both pipes have
    // ended; false when `limit` passed first.
    template <typename Condition> bool readUntil(Condition done, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!done(err) && (m_output >= 0 || m_error >= 0)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms)
                return false;
            pollfd fds[2] = {{m_output, POLLIN, 0}, {m_error, POLLIN, 0}};
            if (::poll(fds, 2, static_cast<int>(left.count())) <= 0)
                continue;
            readFrom(m_output, fds[0].revents, out);
            readFrom(m_error, fds[1].revents, err);
        }
        return true;
    }
    // Both pipes at their end: nothing holds them open any more.
    bool readToEnd(std::chrono::milliseconds limit) {
        return readUntil([](const std::string&) { return false; }, limit);
    }
    // The exit status; -1 when the command did not end within `limit`.
    int wait(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (m_status < 0 && Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(10ms);
        }
        return m_status;
    }
    void interrupt(int signal = SIGINT) { ::kill(m_pid, signal); }
    // Waits until standard output has something to read, without reading it; false when `limit` passed.
    bool waitForOutput(std::chrono::milliseconds limit) {
        pollfd fd{m_output, POLLIN, 0};
        return ::poll(&fd, 1, static_cast<int>(limit.count())) > 0;
    }

    std::string out;
    std::string err;

private:
    static void readFrom(int& fd, short events, std::string& text) {
        if (fd < 0 || events == 0)
            return;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t m_pid = -1;
    int m_status = -1;
    int m_input = -1, m_output = -1, m_error = -1;
};

// True while the process exists and has not ended (a zombie has).
bool running(int pid) {
    // A process that ends while its stat is read fails the read (ESRCH): it runs no more.
    const std::string text =
        ReadFileContent("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

// A machine whose program C:\APPS\BIG.EXE loads `count` libraries (without files of their own), so that
// its result has a row for each.
std::string bigWorld(int count) {
    std::string load;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "LIB" + std::to_string(i);
        load += std::string(i > 1 ? "," : "") + R"({"handle": )" + std::to_string(1000 + i) +
                R"(, "name": ")" + name + R"(", "usage": 1, "path": "C:\\APPS\\)" + name + R"(.DLL"})";
    }
    return R"({"currentDirectory": "C:\\APPS", "drives": ["C"], "directories": ["C:\\", "C:\\APPS"],
               "modules": [], "tasks": [],
               "files": [{"path": "C:\\APPS\\BIG.EXE", "size": 4096, "stamp": 406425600}],
               "programs": [{"path": "C:\\APPS\\BIG.EXE", "onStart": {"load": [)" +
           load + "]}}]}";
}

// The process ids of this process's children, running or ended but not yet reaped.
std::vector<int> ownChildren() {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Any process of the machine may end while its stat is read, which fails the read (ESRCH); a stream
        // iterator would throw that out of the fixture's destructor.
        const std::string text = ReadFileContent((entry.path() / "stat").string()).value_or(std::string());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 1));
        char state = 0;
        int parent = 0;
        if (fields >> state >> parent && parent == ::getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

// The test is the subreaper of what the command starts: a process that the command leaves running, or that
// its program left behind, becomes a child of the test once its parent has ended. Only the test reaps its
// children, so their process ids stay theirs until the test has reaped them; those, and no pid learnt from
// a marker file, are what the test signals.
class HeadlessCommandTest : public ::testing::Test {
protected:
    HeadlessCommandTest() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~HeadlessCommandTest() override { endOwnChildren(); }

    // Ends every child of the test, and everything the command left behind, and reaps them.
    static void endOwnChildren() {
        for (const int child : ownChildren()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    std::string world() const { return std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json"; }
    std::string executable(const std::string& name, const std::string& content) const {
        const std::string path = directory.write(name, content);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    testing::TempDirectory directory;
};

TEST_F(HeadlessCommandTest, AProgramThatCannotBeStartedEndsWithStatusOne) {
    const std::string text = directory.write("notes.txt", "only text\n"); // no execute permission
    Command command({"--check", text});
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 1);
    EXPECT_EQ(command.err, "Program '" + text + "' could not be started: Permission denied\n");
    EXPECT_EQ(command.out, "");
}

// A check under locales whose own times do not fit the time field whole (Japanese, Chinese and Korean
// write the minutes' word after them), whose own 12-hour clock fits it (Egyptian Arabic) and whose
// formats fit as they are (German): each file date and time of the result is whole, the locale's own or
// its numbers. The locales are compiled for the test; the command finds them through LOCPATH.
TEST_F(HeadlessCommandTest, FileDatesAndTimesAreWholeUnderTheUsersLocale) {
    if (!testing::LocalesCanBeCompiled())
        GTEST_SKIP() << "the locale sources (Debian package locales) or localedef are missing";
    // Shapes of the texts: 9 stands for a digit, every other character for itself.
    using Shapes = std::vector<std::string>;
    const struct {
        testing::LocaleSource locale;
        Shapes dates;
        Shapes times;
    } cases[] = {
        {{"ja_JP", "UTF-8"}, {"9999/99/99"}, {"99:99"}},
        {{"zh_CN", "UTF-8"}, {"9999/99/99"}, {"99:99"}},
        {{"ko_KR", "UTF-8"}, {"9999/99/99"}, {"99:99"}},
        {{"ar_EG", "UTF-8"}, {"99/99/9999"}, {"99:99 ص", "99:99 م"}},
        {{"de_DE", "UTF-8"}, {"99.99.9999"}, {"99:99"}},
    };
    const auto shaped = [](const std::string& text, const Shapes& shapes) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const std::string& shape) {
            return shape.size() == text.size() &&
                   std::equal(shape.begin(), shape.end(), text.begin(), [](char want, char got) {
                       return want == '9' ? got >= '0' && got <= '9' : want == got;
                   });
        });
    };
    std::vector<testing::LocaleSource> locales;
    for (const auto& c : cases)
        locales.push_back(c.locale);
    const testing::CompiledLocales compiled(locales);
    // The C library's newlocale() never frees its list of LOCPATH's folders; a sanitized command is told so.
    const std::string suppressions = directory.write("lsan.supp", "leak:__argz_add_sep\n");
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const testing::ScopedEnvironment leaks("LSAN_OPTIONS", (lsan ? std::string(lsan) + ":" : "") +
                                                               "suppressions=" + suppressions);
    const testing::ScopedEnvironment localePath("LOCPATH", compiled.path().string());
    const testing::ScopedEnvironment config("XDG_CONFIG_HOME", (directory.path() / "config").string());
    const testing::ScopedEnvironment cache("XDG_CACHE_HOME", (directory.path() / "cache").string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name());
        ASSERT_TRUE(compiled.has(c.locale)) << "localedef failed";
        const testing::ScopedEnvironment locale("LC_ALL", c.locale.name());
        Command command({"--check", "/bin/true"});
        ASSERT_TRUE(command.readToEnd(60s));
        ASSERT_EQ(command.wait(5s), 0) << command.err;
        std::istringstream lines(command.out);
        std::string line;
        std::getline(lines, line); // the header row
        int rows = 0;
        for (; std::getline(lines, line); ++rows) {
            std::vector<std::string> fields;
            std::istringstream row(line.substr(0, line.find('\r')));
            for (std::string field; std::getline(row, field, '\t');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 8u) << line;
            EXPECT_TRUE(shaped(fields[5], c.dates)) << fields[5];
            EXPECT_TRUE(shaped(fields[6], c.times)) << fields[6];
        }
        EXPECT_GE(rows, 2) << "the program and the C library";
    }
}

TEST_F(HeadlessCommandTest, WhatIsNoFileToStartIsNamedForWhatItIs) {
    const std::string here = directory.path().string();
    const std::string fifo = here + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = here + "/socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string tooLong = here + "/" + std::string(5000, 'a');
    const struct {
        std::string program;
        std::string message;
    } cases[] = {
        {here, "Program '" + here + "' is a directory!\n"},
        {fifo, "Program '" + fifo + "' is not a regular file!\n"},
        {socketPath, "Program '" + socketPath + "' is not a regular file!\n"},
        {tooLong, "Program '" + tooLong + "' cannot be reached: File name too long\n"},
        {here + "/missing", "Program '" + here + "/missing' does not exist!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 200));
        Command command({"--check", c.program});
        ASSERT_TRUE(command.readToEnd(20s));
        EXPECT_EQ(command.wait(5s), 1);
        EXPECT_EQ(command.err, c.message);
    }
    ::close(listener);
}

TEST_F(HeadlessCommandTest, AScriptWithoutAnInterpreterLineRunsWithTheShell) {
    const std::string marker = (directory.path() / "ran").string();
    const std::string script = executable("plain", "echo \"$0\" > '" + marker + "'\n");
    Command command({"--check", script});
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 0) << command.err;
    std::string ran;
    std::getline(std::ifstream(marker), ran);
    EXPECT_EQ(ran, script) << "the shell ran the script itself";
    EXPECT_NE(command.out.find("\r\n"), std::string::npos);
}

TEST_F(HeadlessCommandTest, ControlCharactersInNamesThatMessagesQuoteAreShownEscaped) {
    // A name that would set the terminal's title and begin a forged line of its own.
    const std::string evil = "\x1b]0;PWNED\a\nFAKE";
    const std::string shown = "\\x1b]0;PWNED\\x07\\x0aFAKE";
    const std::string here = directory.path().string();
    const std::string badJson = directory.write("bad.json", "{\"intl\": {\"s1159\": \"" + evil);
    const std::string emptyResult = directory.write("empty.tsv", "");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"program path", {"--check", "./x" + evil}},
        {"world file", {"--world", here + "/w" + evil + ".json", "--check", "C:\\A.EXE"}},
        {"world file that is no JSON", {"--world", badJson, "--check", "C:\\A.EXE"}},
        {"saved result", {"--compare", here + "/a" + evil, emptyResult}},
        {"process name", {"--pid", "p" + evil}},
        {"report file", {"--check", "/bin/true", "--report", here + "/no" + evil + "/r.pdf"}},
        {"bad argument", {"--check", "/bin/true", "x" + evil}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Command command(c.arguments);
        ASSERT_TRUE(command.readToEnd(20s));
        EXPECT_NE(command.wait(5s), 0);
        EXPECT_EQ(command.err.find_first_of("\x1b\a"), std::string::npos) << command.err;
        EXPECT_EQ(command.err.find('\n'), command.err.size() - 1) << "one line: " << command.err;
    }
    // The names themselves show, escaped.
    Command missing({"--check", "./x" + evil});
    ASSERT_TRUE(missing.readToEnd(20s));
    EXPECT_NE(missing.err.find("'./x" + shown + "'"), std::string::npos) << missing.err;

    // The line that names a program left running.
    const std::string marker = (directory.path() / "pid").string();
    const std::string program =
        executable("s" + evil, "#!/bin/sh\necho $$ > '" + marker + "'\nexec " TAMBRIX_PROBE "\n");
    Command left({"--check", program});
    ASSERT_TRUE(left.readToEnd(20s));
    EXPECT_EQ(left.wait(5s), 0);
    int pid = 0;
    std::ifstream(marker) >> pid;
    EXPECT_EQ(left.err,
              "tambrix: left " + here + "/s" + shown + " running as process " + std::to_string(pid) + "\n");
}

// `cd /tmp && tambrix --check ls` as root must check the system's ls, not a /tmp/ls that another user left
// there; a bare name that PATH does not hold is refused rather than taken from the current folder.
TEST_F(HeadlessCommandTest, ABareNameNeverRunsAProgramOfTheCurrentFolder) {
    const std::string marker = (directory.path() / "ran").string();
    for (const char* name : {"ls", "tambrix-planted"})
        executable(std::string("here/") + name, "#!/bin/sh\necho ran > '" + marker + "'\n");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(directory.path() / "here");
    Command system({"--check", "ls"});
    Command planted({"--check", "tambrix-planted"});
    std::filesystem::current_path(before);
    ASSERT_TRUE(system.readToEnd(20s));
    EXPECT_EQ(system.wait(5s), 0) << system.err;
    EXPECT_NE(system.out.find("libc.so.6"), std::string::npos);
    ASSERT_TRUE(planted.readToEnd(20s));
    EXPECT_EQ(planted.wait(5s), 1);
    EXPECT_EQ(planted.err,
              "tambrix: no program named tambrix-planted in the folders of PATH (one in the current "
              "folder is checked as ./tambrix-planted)\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the program of the current folder ran";
}

TEST_F(HeadlessCommandTest, TheStartedProgramDoesNotHoldOurOutputOpen) {
    const std::string marker = (directory.path() / "pid").string();
    const std::string program = executable("lingers", "#!/bin/sh\necho started >&2\necho $$ > '" + marker +
                                                          "'\nexec " TAMBRIX_PROBE "\n");
    Command command({"--check", program});
    // Both pipes end when the command ends, although the program goes on running for half a minute.
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 0);
    std::ifstream pidFile(marker);
    int pid = 0;
    EXPECT_TRUE(pidFile >> pid) << "the program ran";
    EXPECT_EQ(command.err.find("started"), std::string::npos) << "the program's own output is not ours";
    EXPECT_NE(command.out.find("\r\n"), std::string::npos);
    EXPECT_TRUE(running(pid)) << "and runs on";
    EXPECT_EQ(command.err, "tambrix: left " + program + " running as process " + std::to_string(pid) + "\n");
}

TEST_F(HeadlessCommandTest, TheArgumentsReachTheProgramAndJsonRecordsThem) {
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    Command command({"--check", TAMBRIX_PROBE, "--format", "json", "--end", "--", "--open", plugin});
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 0);
    EXPECT_EQ(command.err, "") << "ended, so nothing is left running";
    const nlohmann::json result = nlohmann::json::parse(command.out);
    EXPECT_FALSE(result.contains("caveats")) << "nothing may be missing";
    EXPECT_EQ(result["arguments"], nlohmann::json::array({"--open", plugin}));
    bool listed = false;
    for (const nlohmann::json& module : result["modules"])
        listed = listed || module["path"] == plugin;
    EXPECT_TRUE(listed) << "the library that only the arguments make the program open";
}

TEST_F(HeadlessCommandTest, EndLeavesNoProcessOfTheProgramBehind) {
    // The program's processes: the shell itself, a child that ignores SIGTERM (as does the program it waits
    // for), and a child that leaves the session. The shell notes their pids; the children wait for their
    // user.
    const std::string pids = (directory.path() / "pids").string();
    const std::string program =
        executable("family", "#!/bin/sh\n"
                             "echo $$ > '" +
                                 pids +
                                 ".part'\n"
                                 "sh -c 'trap \"\" TERM; " TAMBRIX_PROBE "; :' & echo $! >> '" +
                                 pids +
                                 ".part'\n"
                                 "setsid " TAMBRIX_PROBE " & echo $! >> '" +
                                 pids +
                                 ".part'\n"
                                 "mv '" +
                                 pids + ".part' '" + pids + "'\nwait\n");
    Command command({"--check", program, "--end"});
    ASSERT_TRUE(command.readToEnd(60s));
    EXPECT_EQ(command.wait(5s), 0);
    EXPECT_EQ(command.err, "");
    std::ifstream noted(pids);
    std::vector<int> family;
    for (int pid = 0; noted >> pid;)
        family.push_back(pid);
    EXPECT_EQ(family.size(), 3u) << "the program had started them all before the check ended";
    for (const int pid : family) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(running(pid));
    }
}

TEST_F(HeadlessCommandTest, CaveatsAreSaidOnStandardErrorAndInJson) {
    // A program that stops itself: settled at once and said to be stopped, in a line and in JSON.
    Command stopped({"--check", "/bin/sh", "--format", "json", "--end", "--", "-c", "kill -STOP $$"});
    ASSERT_TRUE(stopped.readToEnd(20s));
    EXPECT_EQ(stopped.wait(5s), 0);
    const nlohmann::json result = nlohmann::json::parse(stopped.out);
    ASSERT_TRUE(result.contains("caveats")) << stopped.out;
    ASSERT_EQ(result["caveats"].size(), 1u);
    const nlohmann::json& caveat = result["caveats"][0];
    EXPECT_EQ(caveat["kind"], "stopped");
    EXPECT_GT(caveat["pid"].get<int>(), 0);
    EXPECT_EQ(stopped.err, "tambrix: " + caveat["text"].get<std::string>() + "\n");
    EXPECT_EQ(result["settledBy"], "idle");
}

TEST_F(HeadlessCommandTest, EveryProcessLeftRunningIsNamedAlsoOneThatLeftTheSession) {
    const std::string marker = (directory.path() / "pid").string();
    const std::string program =
        executable("leaves", "#!/bin/sh\nsetsid " TAMBRIX_PROBE " & echo $! > '" + marker + ".part'\nmv '" +
                                 marker + ".part' '" + marker + "'\nexit 0\n");
    Command command({"--check", program});
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 0);
    int pid = 0;
    std::ifstream(marker) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(command.err, "tambrix: left " + std::filesystem::canonical(TAMBRIX_PROBE).string() +
                               " (started by the program) running as process " + std::to_string(pid) + "\n");
}

TEST_F(HeadlessCommandTest, AResultThatMayBeIncompleteSaysSoOnStandardError) {
    // This program starts a new process all the time: its processes never settle.
    const std::string program = executable("busy", "#!/bin/sh\nwhile :; do /bin/true; done\n");
    Command command({"--check", program});
    ASSERT_TRUE(command.readToEnd(60s));
    EXPECT_EQ(command.wait(5s), 0);
    EXPECT_NE(command.err.find("were still changing when the wait for them ran out"), std::string::npos)
        << command.err;
    EXPECT_NE(command.out.find("\r\n"), std::string::npos);
}

TEST_F(HeadlessCommandTest, AResultThatCannotBeWrittenEndsWithStatusOne) {
    Command command({"--world", world(), "--check", "C:\\APPS\\EDIT.EXE"}, "/dev/full");
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(5s), 1);
    EXPECT_EQ(command.err, "tambrix: the result could not be written: No space left on device\n");
}

TEST_F(HeadlessCommandTest, TheFirstInterruptAtTheExtendedSearchPromptCancels) {
    Command command({"--world", world(), "--check", "C:\\APPS\\EDIT.EXE", "--extended"});
    ASSERT_TRUE(command.readUntil(
        [](const std::string& err) {
            return err.find("[Enter: OK, end of input: Cancel]\n") != std::string::npos;
        },
        20s));
    command.interrupt();
    EXPECT_EQ(command.wait(10s), 130) << "one interrupt is enough";
    command.readToEnd(5s);
    EXPECT_EQ(command.out.find("\r\nEDIT\t"), std::string::npos) << "no second snapshot";
}

// Memory that runs out (ulimit -v) while the report is made: the report is not written and nothing of it is
// left, the command says so in one line with status 1, and it never aborts. Each limit lets the program
// start, and fails somewhere else or nowhere (then the report is complete).
TEST_F(HeadlessCommandTest, MemoryThatRunsOutLeavesNoReportAndEndsWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any of these limits";
#else
    for (rlim_t kilobytes = 60000; kilobytes <= 200000; kilobytes += 5000) {
        SCOPED_TRACE(kilobytes);
        const std::string report = (directory.path() / "r.pdf").string();
        const std::string errors = (directory.path() / "err").string();
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit limit{kilobytes * 1024, kilobytes * 1024};
            ::setrlimit(RLIMIT_AS, &limit);
            const int quiet = ::open("/dev/null", O_RDWR);
            const int error = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(quiet, 0), ::dup2(quiet, 1), ::dup2(error, 2);
            ::execl(TAMBRIX_BINARY, TAMBRIX_BINARY, "--world", world().c_str(), "--check",
                    "C:\\WINDOWS\\WRITE.EXE", "--report", report.c_str(), static_cast<char*>(nullptr));
            ::_exit(126);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        std::ifstream in(errors);
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (WEXITSTATUS(status) == 127)
            continue; // the loader could not map the program's libraries: it never ran
        if (WEXITSTATUS(status) == 0) {
            EXPECT_NE(testing::PdfText(report).find("WRITE"), std::string::npos) << "a complete report";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            EXPECT_TRUE(err.find("tambrix: the report cannot be written to " + report +
                                 ": not enough memory\n") != std::string::npos ||
                        err.find("tambrix: not enough memory\n") != std::string::npos)
                << err;
            EXPECT_FALSE(std::filesystem::exists(report));
        }
        std::filesystem::remove(report);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1)
            << "no temporary file is left";
    }
#endif
}

// SIGTERM (timeout, a CI's cancellation, systemd) and SIGHUP (a closed terminal) act as Ctrl+C does: the
// check is cancelled and --end still ends the program.
TEST_F(HeadlessCommandTest, TerminationSignalsCancelTheCheckAsCtrlCDoesAndEndStillEndsTheProgram) {
    const struct {
        const char* name;
        int signal;
        bool atPrompt; // else while the check waits for a busy program to settle
    } cases[] = {
        {"SIGINT at the prompt", SIGINT, true},
        {"SIGTERM at the prompt", SIGTERM, true},
        {"SIGHUP at the prompt", SIGHUP, true},
        {"SIGTERM in the wait", SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endOwnChildren(); // what an earlier case may have left
        const std::string marker = (directory.path() / "pid").string();
        std::filesystem::remove(marker);
        const std::string program = executable(
            "program", "#!/bin/sh\necho $$ > '" + marker + ".part'\nmv '" + marker + ".part' '" + marker +
                           "'\n" + (c.atPrompt ? "exec sleep 30\n" : "while :; do :; done\n"));
        std::vector<std::string> arguments{"--check", program, "--end"};
        if (c.atPrompt)
            arguments.push_back("--extended");
        Command command(arguments);
        if (c.atPrompt) {
            ASSERT_TRUE(command.readUntil(
                [](const std::string& err) {
                    return err.find("end of input: Cancel]\n") != std::string::npos;
                },
                20s));
        }
        ASSERT_TRUE(testing::WaitFor([&] { return std::filesystem::exists(marker); }, 10s))
            << "the program never ran";
        int pid = 0;
        std::ifstream(marker) >> pid;
        ASSERT_GT(pid, 0) << "the program runs";
        command.interrupt(c.signal);
        ASSERT_TRUE(command.readToEnd(20s));
        EXPECT_EQ(command.wait(10s), 128 + c.signal) << command.err;
        EXPECT_FALSE(running(pid)) << "--end ended the program";
        EXPECT_EQ(command.out, "");
    }
}

TEST_F(HeadlessCommandTest, AnInterruptWhileTheResultIsWrittenEndsWithStatus130AndNoReport) {
    const std::string world = directory.write("big.json", bigWorld(3000));
    const std::string report = (directory.path() / "big.pdf").string();
    Command command({"--world", world, "--check", "C:\\APPS\\BIG.EXE", "--report", report});
    // The result is larger than a pipe holds: once it begins to arrive, the command waits in its write
    // until we read.
    ASSERT_TRUE(command.waitForOutput(20s));
    command.interrupt();
    ASSERT_TRUE(command.readToEnd(20s));
    EXPECT_EQ(command.wait(10s), 130);
    EXPECT_EQ(command.err, "");
    EXPECT_GT(command.out.size(), 0u); // the part written before the interrupt, or all of it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1)
        << "no report, no temporary file";
}

} // namespace
} // namespace tambrix::cli
