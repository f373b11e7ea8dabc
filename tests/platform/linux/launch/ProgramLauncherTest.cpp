#include "platform/linux/launch/ProgramLauncher.h"

#include "base/FileContent.h"
#include "support/ProcessGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ProcessGuard;

// The fields of /proc/PID/stat after the command name: state, ppid, process group, session.
struct ProcStat {
    // In /proc, Z is a zombie, X a dead process, T a stop by job control and t a stop by a tracer.
    char state = '?';
    int parent = 0;
    int group = 0;
    int session = 0;
};

std::optional<ProcStat> statOf(int pid) {
    const std::string text =
        ReadFileContent("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    ProcStat stat;
    std::istringstream fields(text.substr(close + 1));
    fields >> stat.state >> stat.parent >> stat.group >> stat.session;
    return fields ? std::optional<ProcStat>(stat) : std::nullopt;
}

// A zombie still has its /proc entry, so the entry alone does not prove that the program runs; the
// state decides.
bool running(int pid) {
    const std::optional<ProcStat> stat = statOf(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

std::string linkTarget(const std::string& path) {
    std::error_code error;
    // The error overload does not throw: a link that is missing or may not be read gives an empty
    // string, and the comparison in the test fails with a message.
    return fs::read_symlink(path, error).string();
}

// Zombies whose parent is this test process.
std::vector<int> ownZombies() {
    std::vector<int> zombies;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only names made wholly of digits are processes; this also keeps std::stoi from throwing
        // on entries such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::optional<ProcStat> stat = statOf(std::stoi(name));
        // A process can end between the directory listing and this read; statOf then gives nullopt
        // and it is passed over.
        if (stat && stat->parent == ::getpid() && stat->state == 'Z')
            zombies.push_back(std::stoi(name));
    }
    return zombies;
}

// Waits (bounded) until `done` holds; the answer of the last try.
// True as soon as the condition has held once within five seconds. It is not asked again afterwards: a traced
// program passes through short tracing stops (each signal it gets, a SIGCHLD from its own children among
// them), so a second look could catch one of those.
template <typename Condition> bool eventually(Condition done) {
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Declared here because a test uses it ahead of its definition further down.
std::string peImage();

class ProgramLauncherTest : public ::testing::Test {
protected:
    ProgramLauncherTest() {
        // A short settle time keeps the tests quick, while the limit is generous so that a slow
        // machine does not reach it by accident; tests about the wait itself set their own values.
        m_options.settle = 100ms;
        m_options.limit = 20s;
    }

    std::string writeFile(const std::string& name, const std::string& content, fs::perms mode) {
        const fs::path path = m_directory / name;
        std::ofstream(path, std::ios::binary) << content;
        fs::permissions(path, mode);
        return path.string();
    }
    std::string script(const std::string& name, const std::string& body) {
        return writeFile(name, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all);
    }
    std::string readText(const std::string& name) const {
        return ReadFileContent(m_directory / name).value_or(std::string());
    }
    int launch(const std::string& path) { return start(path).pid; }
    StartedProgram start(const std::string& path) {
        return LaunchProgram(path, m_options, [this] { ++m_dispatches; });
    }
    // The reason a start failed; empty when the program started.
    std::string failure(const std::string& path) {
        try {
            const ProcessGuard guard(launch(path));
            return {};
        } catch (const ProgramStartError& error) {
            return error.cause() == ProgramStartError::Cause::NoWine ? "no wine" : error.systemText();
        }
    }

    const testing::TempDirectory m_temporary;
    const fs::path m_directory = m_temporary.path();
    LaunchOptions m_options;
    int m_dispatches = 0;
};

TEST_F(ProgramLauncherTest, StartsTheFileDetachedWithNullStreamsAndNoArguments) {
    // A descriptor of ours without close-on-exec must still not reach the program.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::string marker = (m_directory / "started").string();
    // The script notes how it was called; the marker appears whole (renamed into place).
    const std::string note = "echo \"$0|$#\" > '" + marker + ".part'";
    // Renaming within one directory is atomic, so a reader that sees the marker also sees its full
    // content.
    const std::string publish = "mv '" + marker + ".part' '" + marker + "'";
    const std::string path = script("program", note + "\n" + publish + "\nexec sleep 30");
    // Our descriptor is still open during this call, so a launcher that let descriptors through
    // would hand it on; it is closed only afterwards.
    const int pid = launch(path);
    ::close(leaked);
    const ProcessGuard guard(pid);
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(running(pid)) << "the program runs after the call";
    const std::optional<ProcStat> stat = statOf(pid);
    ASSERT_TRUE(stat);
    // The session number equals the pid only for the process that created the session.
    EXPECT_EQ(stat->session, pid) << "a session of its own";
    EXPECT_NE(stat->parent, ::getpid()) << "not our child";
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(pid) + "/fd/0"), "/dev/null");
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(pid) + "/fd/1"), "/dev/null");
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(pid) + "/fd/2"), "/dev/null") << "not our standard error";
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(leaked)));
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); }));
    // The script wrote "$0|$#": its own path, then the number of its arguments, which is 0.
    EXPECT_EQ(readText("started"), path + "|0\n") << "run as the file itself, without arguments";
}

// Covers both ways a file is run, directly and through wine, with arguments that a shell in
// between would change.
TEST_F(ProgramLauncherTest, TheArgumentsFollowThePathAsTheyAreWithoutAShell) {
    const fs::path bin = m_directory / "bin";
    fs::create_directory(bin);
    // Each program notes its arguments, each in brackets; the marker appears whole (renamed into place).
    const auto noting = [&](const std::string& marker, const std::string& then) {
        // printf repeats its format for each argument, and the quoted "$@" keeps them apart, so an
        // empty argument shows as [] and "a b" stays one pair of brackets.
        return "#!/bin/sh\nprintf '[%s]' \"$@\" > '" + marker + ".part'\nmv '" + marker + ".part' '" +
               marker + "'\nexec " + then + "\n";
    };
    const std::string native =
        writeFile("native", noting((m_directory / "native-args").string(), "sleep 30"), fs::perms::owner_all);
    fs::copy_file("/bin/sleep", bin / "edit.exe");
    writeFile("bin/wine", noting((m_directory / "wine-args").string(), (bin / "edit.exe").string() + " 30"),
              fs::perms::owner_all);
    // This file has no execute bit, yet its launch must succeed: what gets executed is wine, which
    // receives the file as an argument.
    const std::string windows =
        writeFile("EDIT.EXE", peImage(), fs::perms::owner_read | fs::perms::owner_write);
    // The test's own directory comes first so that its wine is found before an installed one; the
    // system directories stay because the scripts call mv and sleep.
    const testing::ScopedEnvironment path("PATH", bin.string() + ":/usr/bin:/bin");

    // A shell would drop the empty string, split "a b", expand $HOME and * and break at the
    // newline; the last argument checks that bytes outside ASCII pass unchanged.
    m_options.arguments = {"", "a b", "$HOME", "*", "--help", "x\ny", "\xc3\xbc"};
    const std::string given = "[][a b][$HOME][*][--help][x\ny][\xc3\xbc]";
    const struct {
        std::string program;
        std::string marker;
        std::string expected;
    } cases[] = {
        {native, "native-args", given},
        {windows, "wine-args", "[" + windows + "]" + given}, // wine gets the file first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        const ProcessGuard guard(launch(c.program));
        ASSERT_TRUE(eventually([&] { return fs::exists(m_directory / c.marker); }));
        EXPECT_EQ(readText(c.marker), c.expected);
    }
}

TEST_F(ProgramLauncherTest, ReturnsAfterTheSettleTimeDispatchingMeanwhile) {
    // Untraced, so that the settle time decides (a traced sleep past the limit settles at once).
    m_options.traceExit = false;
    const auto before = std::chrono::steady_clock::now();
    const int pid = launch(script("sleeper", "exec sleep 30"));
    const ProcessGuard guard(pid);
    const auto elapsed = std::chrono::steady_clock::now() - before;
    ASSERT_GT(pid, 0);
    EXPECT_GE(elapsed, m_options.settle);
    EXPECT_LT(elapsed, m_options.limit / 2) << "a settled program does not wait for the limit";
    EXPECT_GE(m_dispatches, 2);
}

TEST_F(ProgramLauncherTest, ASleepIsWaitedForWhereItEndsWithinTheLimitAndSaidWhereItDoesNot) {
    // A timed sleep is no wait for input: one that ends within the limit holds the wait up, one that ends
    // after it settles at once and is named; a stopped program settles at once too, and is named.
    const struct {
        std::string name;
        std::string body;
        SettledBy settledBy;
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds below;
        std::string caveat; // the kind of the one caveat expected; empty for none
    } cases[] = {
        {"pause-then-exec", "sleep 0.7\nexec /bin/true", SettledBy::Exit, 700ms, 5s, ""},
        {"select-without-descriptors", "exec perl -e 'select(undef, undef, undef, 0.7)'", SettledBy::Exit,
         700ms, 5s, ""},
        {"sleep-past-the-limit", "exec sleep 30", SettledBy::Idle, 0ms, 2s, "sleep"},
        {"stopped", "kill -STOP $$", SettledBy::Idle, 0ms, 2s, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = std::chrono::steady_clock::now();
        StartedProgram started = start(script(c.name, c.body));
        const auto elapsed = std::chrono::steady_clock::now() - before;
        const ProcessGuard guard(started.pid);
        EXPECT_EQ(started.settledBy, c.settledBy);
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LT(elapsed, c.below);
        std::vector<platform::StartCaveat> caveats = started.caveats;
        if (started.exitWatch) {
            const auto noted = started.exitWatch->caveats();
            caveats.insert(caveats.end(), noted.begin(), noted.end());
        }
        if (c.caveat.empty()) {
            EXPECT_TRUE(caveats.empty()) << caveats.front().text;
        } else {
            ASSERT_EQ(caveats.size(), 1u);
            EXPECT_EQ(caveats.front().kind, c.caveat);
            EXPECT_EQ(caveats.front().pid, started.pid) << caveats.front().text;
        }
        ::kill(started.pid, SIGKILL);
    }
}

TEST_F(ProgramLauncherTest, AWaitThatRunsOutSaysWhatItSaw) {
    // A program that computes for ever without a change of its mappings (an animation) is said to be still
    // running, its mappings unchanged; one that keeps starting processes, to be still changing.
    m_options.limit = 1500ms;
    const struct {
        std::string name;
        std::string body;
        std::string said;
    } cases[] = {
        {"computes", "while :; do :; done", "its mappings unchanged for the last"},
        {"starts-processes", "while :; do /bin/true; done", "mappings were still changing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartedProgram started = start(script(c.name, c.body));
        const ProcessGuard guard(started.pid);
        EXPECT_EQ(started.settledBy, SettledBy::Limit);
        std::string said;
        for (const platform::StartCaveat& caveat : started.caveats)
            said += caveat.kind + ": " + caveat.text + "\n";
        ASSERT_EQ(started.caveats.size(), 1u) << said;
        EXPECT_EQ(started.caveats.front().kind, "limit");
        EXPECT_NE(started.caveats.front().text.find(c.said), std::string::npos)
            << started.caveats.front().text;
        ::kill(-started.pid, SIGKILL);
    }
}

TEST_F(ProgramLauncherTest, ShellsThatStartProgramAfterProgramRunEachToItsEnd) {
    // Eight shells at once start a program after another, each with vfork, so that the reports of parents
    // and children come in every order. Each program must run as it would without the watch (none ended
    // by a trap of the watch's).
    std::string body;
    for (int shell = 0; shell < 8; ++shell) {
        const std::string marker = (m_directory / ("done" + std::to_string(shell))).string();
        body += "(i=0; while [ $i -lt 100 ]; do /bin/true || { echo \"failed at $i: $?\" > '" + marker +
                "'; exit 1; }; i=$((i + 1)); done; echo ok > '" + marker + "') &\n";
    }
    StartedProgram started = start(script("start-many", body + "wait"));
    const ProcessGuard guard(started.pid);
    for (int shell = 0; shell < 8; ++shell) {
        SCOPED_TRACE(shell);
        const std::string name = "done" + std::to_string(shell);
        ASSERT_TRUE(eventually([&] { return fs::exists(m_directory / name); }));
        EXPECT_EQ(readText(name), "ok\n");
    }
}

TEST_F(ProgramLauncherTest, TheLimitEndsTheWaitForAProgramThatDoesNotSettle) {
    // With a settle time of 60 s, a return within the 30 s checked below cannot come from that
    // time having passed.
    m_options.settle = 60s;
    m_options.limit = 300ms;
    const auto before = std::chrono::steady_clock::now();
    const int pid = launch(script("sleeper", "exec sleep 30"));
    const ProcessGuard guard(pid);
    EXPECT_GT(pid, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    EXPECT_GE(m_dispatches, 2);
}

TEST_F(ProgramLauncherTest, TheWaitEndsWhenTheProgramIsIdleHasEndedOrRunsOutOfTime) {
    // The reader opens this FIFO for reading and writing. On Linux such an open does not block for
    // lack of a writer, and cat, holding a writing end itself, never sees the end of the input, so
    // it waits for good.
    const std::string fifo = (m_directory / "input").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        bool traced;
        std::chrono::milliseconds limit;
        SettledBy expected;
    };
    // The same sleeping program is expected to settle as Idle when traced and by QuietTime when
    // not, since the closer look depends on tracing. The endless loop gets a limit of 300 ms
    // because its case has to wait the whole limit out.
    const Case cases[] = {
        {"a program that waits for input", script("reader", "exec 3<>'" + fifo + "'\nexec cat <&3"), true,
         20s, SettledBy::Idle},
        {"a program that sleeps", script("sleeper", "exec sleep 30"), true, 20s, SettledBy::Idle},
        {"a program that ends at once", "/bin/true", true, 20s, SettledBy::Exit},
        {"a program that keeps computing", script("busy", "while :; do :; done"), true, 300ms,
         SettledBy::Limit},
        {"a program that cannot be read closely", script("untraced", "exec sleep 30"), false, 20s,
         SettledBy::QuietTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.traceExit = c.traced;
        m_options.limit = c.limit;
        StartedProgram started = start(c.path);
        const ProcessGuard guard(started.pid);
        EXPECT_EQ(started.settledBy, c.expected);
    }
}

TEST_F(ProgramLauncherTest, NoZombieStaysWhenTheProgramEnds) {
    const int pid = launch(script("quick", "exit 3"));
    const ProcessGuard guard(pid);
    ASSERT_GT(pid, 0);
    // The program is left to init (or a subreaper), which reaps it; none of it stays with us.
    EXPECT_TRUE(eventually([&] {
        // Either answer is right: the process has been reaped already and has no entry, or it
        // still has one under another parent.
        const std::optional<ProcStat> stat = statOf(pid);
        return !stat || stat->parent != ::getpid();
    }));
    // Looks at every child of the test process, so a helper process left unreaped by the launch
    // would show up here too.
    EXPECT_TRUE(ownZombies().empty());
}

// The first bytes of a 32-bit little-endian ELF executable for the given machine (e_machine), with no
// program headers: enough for the kernel to judge it.
std::string elfFor(std::uint16_t machine) {
    // 52 bytes is the size of a 32-bit ELF header; the fields not set below stay zero, among them
    // the number of program headers.
    std::string header(52, '\0');
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and the E of ELF is one.
    header.replace(0, 7,
                   "\x7f"
                   "ELF\x01\x01\x01");
    header[16] = 2; // ET_EXEC
    // Low byte first, as the header declares itself little-endian: 0x28 becomes the bytes 28 00.
    header[18] = static_cast<char>(machine & 0xff);
    header[19] = static_cast<char>(machine >> 8);
    header[20] = 1;  // EV_CURRENT
    header[40] = 52; // e_ehsize
    return header;
}

// This machine's `true`, with its program interpreter renamed to one of the same length that does not exist.
std::string withMissingLoader(std::string& missing) {
    std::string image = ReadFileContent(fs::canonical("/bin/true")).value_or(std::string());
    for (const std::string loader : {"/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux-aarch64.so.1"})
        if (const auto at = image.find(loader + '\0'); at != std::string::npos) {
            missing = loader;
            missing.replace(missing.rfind('/') + 1, 5, "nowhr");
            image.replace(at, loader.size(), missing);
            return image;
        }
    return {};
}

TEST_F(ProgramLauncherTest, FilesThatCannotBeExecutedAreReportedWithTheSystemsReason) {
    std::string missingLoader;
    const std::string loaderImage = withMissingLoader(missingLoader);
    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {(m_directory / "missing").string(), "No such file or directory"},
        // No execute bit at all: even root may not run it.
        {writeFile("not-executable", "#!/bin/sh\nexec sleep 30\n",
                   fs::perms::owner_read | fs::perms::owner_write),
         "Permission denied"},
        // An image the system cannot run is not handed to the shell, as a script without "#!" is.
        {writeFile("other-machine", elfFor(0x28 /* 32-bit ARM */), fs::perms::owner_all),
         "Exec format error"},
        {writeFile("bad-interpreter", "#!/nonexistent/shell\n", fs::perms::owner_all),
         "No such file or directory (/nonexistent/shell)"},
        {loaderImage.empty() ? std::string() : writeFile("missing-loader", loaderImage, fs::perms::owner_all),
         loaderImage.empty() ? "No such file or directory"
                             : "No such file or directory (" + missingLoader + ")"},
        {m_directory.string(), "Permission denied"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(failure(c.path), c.reason);
    }
    EXPECT_EQ(m_dispatches, 0) << "nothing to wait for";
    EXPECT_TRUE(ownZombies().empty());
}

TEST_F(ProgramLauncherTest, AProgramThatEndsAtOnceLeavesItsLastMappings) {
    StartedProgram program = start("/bin/true");
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(program.exitWatch) << "this machine does not let us trace the programs we start";
    // The end of the program may be noticed after start() has returned, so it is awaited before
    // the capture is asked for.
    EXPECT_TRUE(eventually([&] { return program.exitWatch->ended(); }));
    const std::optional<ProcessCapture> capture = program.exitWatch->exitCapture();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pid, program.pid);
    EXPECT_NE(capture->maps.find("libc.so.6"), std::string::npos) << capture->maps;
    EXPECT_NE(capture->maps.find("/ld-linux"), std::string::npos) << capture->maps;
    // The kernel lists mapped files by their resolved paths, so the name is resolved too, in case
    // /bin is a link to /usr/bin.
    EXPECT_NE(capture->maps.find(fs::canonical("/bin/true").string()), std::string::npos) << capture->maps;
    EXPECT_EQ(fs::canonical(capture->exeLink), fs::canonical("/bin/true"));
    EXPECT_TRUE(ownZombies().empty());
}

// The TracerPid line of /proc/PID/status: 0 when nobody traces the process.
int tracerOf(int pid) {
    // Gives -1 when the process is gone, which differs from the 0 of an untraced one, so a check
    // for 0 cannot pass on a vanished process.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10));
    return -1;
}

TEST_F(ProgramLauncherTest, AWatchedProgramGetsItsSignalsAndGoesOnUntracedOnceReleased) {
    const std::string marker = (m_directory / "signalled").string();
    StartedProgram program =
        start(script("trapper", "trap \"echo usr1 > '" + marker + "'; exit 0\" USR1\nsleep 30 &\nwait"));
    const ProcessGuard guard(program.pid);
    ASSERT_TRUE(program.exitWatch);
    EXPECT_NE(tracerOf(program.pid), 0);
    // Stopped and continued by job control, and signalled, while traced: it behaves as untraced.
    const auto stopped = [&] {
        const std::optional<ProcStat> stat = statOf(program.pid);
        return stat && (stat->state == 'T' || stat->state == 't');
    };
    ASSERT_TRUE(guard.signal(SIGSTOP));
    EXPECT_TRUE(eventually(stopped));
    // A stop reaches a traced program through the watch: it is stopped for job control once the watch has
    // passed the stop on, and only a continue that comes after that may end it.
    ASSERT_TRUE(eventually([&] { return program.exitWatch->stoppedThreads().contains(program.pid); }));
    ASSERT_TRUE(guard.signal(SIGCONT));
    EXPECT_TRUE(eventually([&] { return !stopped(); }));
    program.exitWatch->release();
    EXPECT_EQ(tracerOf(program.pid), 0);
    EXPECT_TRUE(running(program.pid));
    ASSERT_TRUE(guard.signal(SIGUSR1));
    EXPECT_TRUE(eventually([&] { return readText("signalled") == "usr1\n"; }));
    EXPECT_FALSE(program.exitWatch->exitCapture()) << "released before its end";
}

TEST_F(ProgramLauncherTest, AProgramThatIsNotTracedRunsAsBefore) {
    m_options.traceExit = false;
    StartedProgram program = start("/bin/true");
    EXPECT_GT(program.pid, 0);
    // Without tracing there is no watch, so callers have to test exitWatch before using it.
    EXPECT_FALSE(program.exitWatch);
}

// A Windows program: an MZ stub whose header offset points at a PE signature.
std::string peImage() {
    std::string image(64, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The offset is a little-endian number; 64 fits its lowest byte, and the signature follows
    // right after the 64-byte stub.
    image[0x3c] = 64;
    // The length 4 is given because a string made from the bare literal would end at its first
    // null byte.
    return image + std::string("PE\0\0", 4) + std::string(64, '\0');
}

TEST_F(ProgramLauncherTest, WindowsProgramsGoToWineFromPath) {
    const fs::path bin = m_directory / "bin";
    fs::create_directory(bin);
    const std::string marker = (m_directory / "wine-args").string();
    // This wine runs a program whose image has the Windows program's name, as wine maps the program's image:
    // the wait ends once that has settled, however long the machine takes to get there.
    fs::copy_file("/bin/sleep", bin / "edit.exe");
    writeFile("bin/wine",
              "#!/bin/sh\necho \"$#|$1\" > '" + marker + "'\nexec " + (bin / "edit.exe").string() + " 30\n",
              fs::perms::owner_all);
    const std::string program =
        writeFile("EDIT.EXE", peImage(), fs::perms::owner_read | fs::perms::owner_write);
    const testing::ScopedEnvironment path("PATH", bin.string() + ":/usr/bin:/bin");

    StartedProgram started = start(program);
    const ProcessGuard guard(started.pid);
    ASSERT_GT(started.pid, 0);
    EXPECT_NE(started.settledBy, SettledBy::Limit);
    // Read without polling: the script writes this file before it becomes edit.exe, and the wait
    // is expected to last until that program has settled.
    EXPECT_EQ(readText("wine-args"), "1|" + program + "\n");
    EXPECT_GT(m_dispatches, 0);
}

TEST_F(ProgramLauncherTest, WindowsProgramsWithoutWineStartNothing) {
    // Here the file does have its execute bits, and the launch must still fail for want of wine.
    const std::string program = writeFile("EDIT.EXE", peImage(), fs::perms::owner_all);
    fs::create_directory(m_directory / "empty");
    const testing::ScopedEnvironment path("PATH", (m_directory / "empty").string());
    EXPECT_EQ(failure(program), "no wine");
}

TEST(FindOnPath, FindsTheFirstExecutableInPathOrder) {
    // A directory that does not exist is passed over, and /bin stands before /usr/bin, so /bin/sh
    // is the answer even where both hold a sh.
    const testing::ScopedEnvironment path("PATH", "/nonexistent:/bin:/usr/bin");
    EXPECT_EQ(FindOnPath("sh"), "/bin/sh");
    EXPECT_EQ(FindOnPath("no-such-program-here"), "");
}

} // namespace
} // namespace tambrix::platform::linuxos
