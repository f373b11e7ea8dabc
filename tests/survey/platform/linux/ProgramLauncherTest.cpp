/*
 * Launches real shell scripts and checks, largely through /proc, what became of the processes. The
 * fixture gives a test its own temporary directory, writes scripts there and calls LaunchProgram
 * with a callback that counts its calls. A result above zero is the pid of the started program,
 * while zero means nothing was started. Scripts report back through files in that directory, and
 * the tests poll for these because the program runs at its own pace. The Windows cases put a small
 * wine script on PATH or leave wine out.
 */
#include "survey/platform/linux/ProgramLauncher.h"

#include "support/ProcessGuard.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ProcessGuard;

// The fields of /proc/PID/stat after the command name: state, ppid, process group, session.
struct ProcStat {
    char state = '?';
    int parent = 0;
    int group = 0;
    int session = 0;
};

// The command name stands in parentheses and may itself hold spaces or ")", so parsing starts
// after the last ")": "812 (a) b) S 1 812 812" yields S, 1, 812 and 812. For a pid that is gone
// the text stays empty, no ")" is found and the result is nullopt.
std::optional<ProcStat> statOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    ProcStat stat;
    std::istringstream fields(text.substr(close + 1));
    fields >> stat.state >> stat.parent >> stat.group >> stat.session;
    return fields ? std::optional<ProcStat>(stat) : std::nullopt;
}

// A zombie keeps its /proc entry until it is reaped, so the entry alone does not prove that the
// program still runs.
bool running(int pid) {
    const std::optional<ProcStat> stat = statOf(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

// A link that cannot be read gives an empty string instead of an exception, so the comparison in
// the test simply fails.
std::string linkTarget(const std::string& path) {
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

// Zombies whose parent is this test process.
std::vector<int> ownZombies() {
    std::vector<int> zombies;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Entries such as "self" or "meminfo" must be passed over, as std::stoi would throw on
        // them.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::optional<ProcStat> stat = statOf(std::stoi(name));
        if (stat && stat->parent == ::getpid() && stat->state == 'Z')
            zombies.push_back(std::stoi(name));
    }
    return zombies;
}

// Waits (bounded) until `done` holds; the answer of the last try.
template <typename Condition> bool eventually(Condition done) {
    // At most 500 pauses of 10 ms, so about 5 seconds plus the time the condition takes. The
    // condition runs once more for the result, even after it has held, so it must be repeatable.
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

class ProgramLauncherTest : public ::testing::Test {
protected:
    ProgramLauncherTest() {
        // mkdtemp overwrites the X's in place, hence a writable string.
        std::string pattern = (fs::temp_directory_path() / "tambrix-launch-XXXXXX").string();
        m_directory = ::mkdtemp(pattern.data());
        m_options.settle = 100ms;
        m_options.limit = 20s;
    }
    ~ProgramLauncherTest() override {
        std::error_code ignored;
        fs::remove_all(m_directory, ignored);
    }

    // The stream is a temporary that closes at the end of its statement. Scripts depend on this,
    // because Linux can refuse to execute a file that is still open for writing.
    std::string writeFile(const std::string& name, const std::string& content, fs::perms mode) {
        const fs::path path = m_directory / name;
        std::ofstream(path, std::ios::binary) << content;
        fs::permissions(path, mode);
        return path.string();
    }
    std::string script(const std::string& name, const std::string& body) {
        return writeFile(name, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all);
    }
    // A missing file reads as empty text, so a test can poll for content before the file exists.
    std::string readText(const std::string& name) const {
        std::ifstream in(m_directory / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int launch(const std::string& path) {
        return LaunchProgram(path, m_options, [this] { ++m_dispatches; });
    }

    fs::path m_directory;
    // gtest builds a new fixture for each test, so changed options do not carry over and the count
    // starts at zero.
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
    const std::string publish = "mv '" + marker + ".part' '" + marker + "'";
    // exec replaces the shell, so the pid under test stays that of the long-running process.
    const std::string path = script("program", note + "\n" + publish + "\nexec sleep 30");
    const int pid = launch(path);
    ::close(leaked);
    const ProcessGuard guard(pid);
    ASSERT_GT(pid, 0);

    EXPECT_TRUE(running(pid)) << "the program runs after the call";
    const std::optional<ProcStat> stat = statOf(pid);
    ASSERT_TRUE(stat);
    // A session's id is the pid of its leader, so equality shows that the program itself leads it.
    EXPECT_EQ(stat->session, pid) << "a session of its own";
    EXPECT_NE(stat->parent, ::getpid()) << "not our child";
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(pid) + "/fd/0"), "/dev/null");
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(pid) + "/fd/1"), "/dev/null");
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(leaked)));
    ASSERT_TRUE(eventually([&] { return fs::exists(marker); }));
    EXPECT_EQ(readText("started"), path + "|0\n") << "run as the file itself, without arguments";
}

TEST_F(ProgramLauncherTest, ReturnsAfterTheSettleTimeDispatchingMeanwhile) {
    const auto before = std::chrono::steady_clock::now();
    const int pid = launch(script("sleeper", "exec sleep 30"));
    const ProcessGuard guard(pid);
    const auto elapsed = std::chrono::steady_clock::now() - before;
    ASSERT_GT(pid, 0);
    // The bounds are 100 ms and 20 s / 2 = 10 s. The script sleeps for 30 s, so its end cannot be
    // what ended the wait.
    EXPECT_GE(elapsed, m_options.settle);
    EXPECT_LT(elapsed, m_options.limit / 2) << "a settled program does not wait for the limit";
    EXPECT_GE(m_dispatches, 2);
}

TEST_F(ProgramLauncherTest, TheLimitEndsTheWaitForAProgramThatDoesNotSettle) {
    // With settling at 60 s and the script ending at 30 s, a return before 30 s can only come from
    // the 300 ms limit. Reaching the limit still counts as started, so a pid is expected.
    m_options.settle = 60s;
    m_options.limit = 300ms;
    const auto before = std::chrono::steady_clock::now();
    const int pid = launch(script("sleeper", "exec sleep 30"));
    const ProcessGuard guard(pid);
    EXPECT_GT(pid, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    EXPECT_GE(m_dispatches, 2);
}

TEST_F(ProgramLauncherTest, NoZombieStaysWhenTheProgramEnds) {
    const int pid = launch(script("quick", "exit 3"));
    const ProcessGuard guard(pid);
    ASSERT_GT(pid, 0);
    // The program is left to init (or a subreaper), which reaps it; none of it stays with us.
    EXPECT_TRUE(eventually([&] {
        const std::optional<ProcStat> stat = statOf(pid);
        return !stat || stat->parent != ::getpid();
    }));
    // Scanning all processes also finds a leftover child other than the program's own pid.
    EXPECT_TRUE(ownZombies().empty());
}

TEST_F(ProgramLauncherTest, FilesThatCannotBeExecutedStartNothing) {
    // The file without an interpreter line has its execute bit set, yet must not start: the kernel
    // rejects it, while execvp would hand it to /bin/sh.
    const std::string cases[] = {
        (m_directory / "missing").string(),
        writeFile("not-executable", "#!/bin/sh\nexec sleep 30\n",
                  fs::perms::owner_read | fs::perms::owner_write),
        writeFile("no-interpreter-line", "sleep 30\n", fs::perms::owner_all), // no shell fallback
        writeFile("bad-interpreter", "#!/nonexistent/shell\n", fs::perms::owner_all),
        m_directory.string(),
        "",
    };
    for (const std::string& path : cases)
        EXPECT_EQ(launch(path), 0) << path;
    // The count adds up over all the launches above, so zero covers each of them.
    EXPECT_EQ(m_dispatches, 0) << "nothing to wait for";
    EXPECT_TRUE(ownZombies().empty());
}

// A Windows program: an MZ stub whose header offset points at a PE signature.
std::string peImage() {
    std::string image(64, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The header fills bytes 0 to 63, so the signature appended next begins at offset 64.
    image[0x3c] = 64;
    // The explicit length of 4 keeps the two NUL bytes; without it the string would end after
    // "PE".
    return image + std::string("PE\0\0", 4) + std::string(64, '\0');
}

TEST_F(ProgramLauncherTest, WindowsProgramsGoToWineFromPath) {
    const fs::path bin = m_directory / "bin";
    fs::create_directory(bin);
    const std::string marker = (m_directory / "wine-args").string();
    writeFile("bin/wine", "#!/bin/sh\necho \"$#|$1\" > '" + marker + "'\nexec sleep 30\n",
              fs::perms::owner_all);
    // The file has no execute permission, so the launch must depend on its content and not on its
    // mode.
    const std::string program =
        writeFile("EDIT.EXE", peImage(), fs::perms::owner_read | fs::perms::owner_write);
    // The test's own directory comes first, so its wine wins over an installed one; the other two
    // let the script find sleep.
    const testing::ScopedEnvironment path("PATH", bin.string() + ":/usr/bin:/bin");
    // This wine never maps the program's image, so the wait for it runs to the limit for Windows programs.
    m_options.windowsLimit = std::chrono::milliseconds(600);

    const int pid = launch(program);
    const ProcessGuard guard(pid);
    ASSERT_GT(pid, 0);
    // The shell creates the file before echo fills it, so the wait is for content and not for
    // existence.
    ASSERT_TRUE(eventually([&] { return !readText("wine-args").empty(); }));
    EXPECT_EQ(readText("wine-args"), "1|" + program + "\n");
    EXPECT_GT(m_dispatches, 0);
}

TEST_F(ProgramLauncherTest, WindowsProgramsWithoutWineStartNothing) {
    // The execute bit is set here, so the zero below is not owed to missing permission.
    const std::string program = writeFile("EDIT.EXE", peImage(), fs::perms::owner_all);
    fs::create_directory(m_directory / "empty");
    const testing::ScopedEnvironment path("PATH", (m_directory / "empty").string());
    EXPECT_EQ(launch(program), 0);
}

TEST(FindOnPath, FindsTheFirstExecutableInPathOrder) {
    // The directory that does not exist must be skipped, and /bin precedes /usr/bin, so /bin/sh is
    // the answer even where both hold sh.
    const testing::ScopedEnvironment path("PATH", "/nonexistent:/bin:/usr/bin");
    EXPECT_EQ(FindOnPath("sh"), "/bin/sh");
    EXPECT_EQ(FindOnPath("no-such-program-here"), "");
}

} // namespace
} // namespace tambrix::platform::linuxos
