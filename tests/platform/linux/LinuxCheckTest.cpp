// Checks of a real program on this machine: the probe program, its own library and the library it opens on
// demand, compared with what the probe's own /proc/PID/maps shows.
#include "base/FileContent.h"
#include "check/CheckRun.h"
#include "platform/linux/LinuxServices.h"
#include "support/CommandOutput.h"
#include "support/ExecutableMappings.h"
#include "support/FakeView.h"
#include "support/LoaderAccount.h"
#include "support/ProcessGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "support/WaitFor.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

using testing::ProcessGuard;

using testing::executableMappings;

// Other activity on the machine while a check runs, as a busy machine has: a shell that keeps starting and
// ending short programs (they map libc, which the probe maps too, and libraries the probe does not), and a
// program that maps and unmaps a library of its own in a loop. Each runs in a process group of its own
// and ends with the object.
class Noise {
public:
    // Both programs are started before any check and keep the environment of that moment, so
    // variables that a test sets later do not reach them.
    explicit Noise(const testing::TempDirectory& directory) {
        LaunchOptions quiet;
        quiet.traceExit = false;
        quiet.settle = std::chrono::milliseconds(10);
        const std::string loop = directory.write(
            "noise-loop", "#!/bin/sh\nwhile :; do ls -l /usr/lib >/dev/null; sort --version >/dev/null; "
                          "id >/dev/null; done\n");
        // The script is started by its path, which needs the execute permission.
        std::filesystem::permissions(loop, std::filesystem::perms::owner_all);
        // The process number also serves as the number of the group. The destructor signals the
        // group, which takes along the ls, sort or id that the shell is running at that moment.
        m_groups[0] = LaunchProgram(loop, quiet, {}).pid;
        m_groups[1] = LaunchProgram(TAMBRIX_NOISE_MAPPER, quiet, {}).pid;
    }
    ~Noise() {
        // Only positive numbers may be negated for kill: 0 would signal the test's own process
        // group, and the negative of -1 would be process 1.
        for (const int group : m_groups)
            if (group > 0)
                ::kill(-group, SIGKILL);
    }
    // A copy would signal the same groups a second time, when their numbers may already belong to
    // others.
    Noise(const Noise&) = delete;
    Noise& operator=(const Noise&) = delete;

private:
    int m_groups[2] = {0, 0};
};

// Waits (bounded) until the process has left memory, so that the next check does not wait for it.
void waitUntilGone(int pid) {
    EXPECT_TRUE(testing::WaitFor([pid] { return executableMappings(pid).empty(); }, std::chrono::seconds(5)))
        << "process " << pid << " is still in memory";
}

class LinuxCheckTest : public ::testing::Test {
protected:
    LinuxCheckTest() {
        options.cacheDirectory = (directory.path() / "cache").string();
        options.profileDirectory = (directory.path() / "profile").string();
        view.path = TAMBRIX_PROBE;
    }
    // One check of the probe; returns the result rows by path.
    std::map<std::string, std::array<std::string, 8>> check(LinuxServices& services) {
        ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
        ResultGrid grid;
        services.setMessagePump(&view);
        CheckRun run(survey, grid, view);
        EXPECT_EQ(run.click(), RunOutcome::Finished);
        probe.own(services.startedProcess().pid);
        EXPECT_GT(probe.pid(), 0);
        std::map<std::string, std::array<std::string, 8>> rows;
        for (int row = 1; row < grid.rowCount(); ++row)
            rows[grid.cell(2, row)] = grid.row(row);
        for (const ModuleRecord& record : survey.resultList().records())
            usage[record.Path] = record.Usage;
        return rows;
    }
    static std::set<std::string> paths(const std::map<std::string, std::array<std::string, 8>>& rows) {
        std::set<std::string> out;
        for (const auto& [path, row] : rows)
            out.insert(path);
        return out;
    }

    // The order of these members matters: noise writes its script into directory, so it is built
    // after it and destroyed before it. probe comes later still, so the checked program ends
    // before its files go.
    testing::TempDirectory directory;
    Noise noise{directory};
    LinuxOptions options;
    testing::FakeView view;
    ProcessGuard probe;
    std::map<std::string, int> usage;
};

TEST_F(LinuxCheckTest, ListsExactlyTheFilesTheProgramMapped) {
    LinuxServices services(options);
    const auto rows = check(services);
    const std::set<std::string> mapped = executableMappings(probe.pid());
    EXPECT_EQ(paths(rows), mapped);

    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    ASSERT_TRUE(rows.contains(library));
    const auto& own = rows.at(library);
    EXPECT_EQ(own[0], std::filesystem::path(library).filename().string());
    EXPECT_EQ(own[1], ""); // no package owns it
    struct stat info {};
    ASSERT_EQ(::stat(library.c_str(), &info), 0);
    EXPECT_EQ(own[4], std::to_string(info.st_size));
    EXPECT_EQ(own[7].size(), 4u);

    const std::string program = std::filesystem::canonical(TAMBRIX_PROBE).string();
    ASSERT_TRUE(rows.contains(program));
    EXPECT_EQ(rows.at(program)[0], std::filesystem::path(program).filename().string()); // no dot in it

    // The C library comes from its Debian package, listed because the probe maps it once more.
    bool libc = false;
    for (const auto& [path, row] : rows)
        if (row[0] == "libc.so.6") {
            libc = true;
            EXPECT_EQ(row[1], "libc6");
            EXPECT_FALSE(row[3].empty());
            EXPECT_GE(usage[path], 2);
        }
    EXPECT_TRUE(libc);
}

TEST_F(LinuxCheckTest, TheResultIsTheProgramsOwnMappingsInEveryRunOnABusyMachine) {
    for (int run = 0; run < 50; ++run) {
        LinuxServices services(options);
        const auto rows = check(services);
        ASSERT_EQ(paths(rows), executableMappings(probe.pid())) << "run " << run;
        probe.signal(SIGKILL);
        waitUntilGone(probe.pid());
        usage.clear();
    }
}

// The program has ended by the time the check returns, so its mappings cannot be read afterwards.
// The expectation is a fixed set instead: the loader, the C library and the program itself.
TEST_F(LinuxCheckTest, AProgramThatEndsAtOnceIsListedWithWhatItMapped) {
    const std::string program = std::filesystem::canonical("/bin/true").string();
    view.path = "/bin/true";
    for (int run = 0; run < 20; ++run) {
        LinuxServices services(options);
        const auto rows = check(services);
        std::set<std::string> names;
        for (const auto& [path, row] : rows)
            names.insert(row[0]);
        ASSERT_EQ(names, (std::set<std::string>{"ld-linux-x86-64.so.2", "libc.so.6", "true"}))
            << "run " << run;
        // The names alone would not show which file was listed. The row must carry the resolved
        // path, even if /bin/true is reached through a link.
        EXPECT_TRUE(rows.contains(program));
    }
}

TEST_F(LinuxCheckTest, AFailedStartIsReportedAndKeepsThePreviousResult) {
    LinuxServices services(options);
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ResultGrid grid;
    services.setMessagePump(&view);
    CheckRun run(survey, grid, view);
    ASSERT_EQ(run.click(), RunOutcome::Finished);
    const ProcessGuard first(services.startedProcess().pid);
    const int rows = grid.rowCount();
    ASSERT_GT(rows, 2);
    const std::vector<ModuleRecord> previous = survey.resultList().records();

    const std::string text = directory.write("notes.txt", "just text\n"); // without execute permission
    struct Case {
        Language language;
        std::string text;
        std::string caption;
    };
    const Case cases[] = {
        {Language::English, "Program '" + text + "' could not be started: Permission denied",
         "Program start failed"},
        {Language::German, "Programm '" + text + "' konnte nicht gestartet werden: Permission denied",
         "Programmstart fehlgeschlagen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        view.path = text;
        view.lang = c.language;
        view.messages.clear();
        EXPECT_EQ(run.click(), RunOutcome::StartFailed);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].text, c.text);
        EXPECT_EQ(view.messages[0].caption, c.caption);
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Stop);
        EXPECT_EQ(grid.rowCount(), rows) << "the previous result stays";
        EXPECT_EQ(survey.resultList().records().size(), previous.size()) << "no second snapshot";
        EXPECT_EQ(view.state, RunState::Idle);
    }
}

TEST_F(LinuxCheckTest, ALibraryOfARunningProgramCountsThroughItsUsage) {
    // A second copy of the probe under another file keeps the probe's library mapped before the check.
    const auto copy = directory.path() / "other_probe";
    std::filesystem::copy_file(TAMBRIX_PROBE, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ProcessGuard other{LaunchProgram(copy.string(), {}, [] {}).pid};
    ASSERT_GT(other.pid(), 0);

    LinuxServices services(options);
    const auto rows = check(services);
    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    ASSERT_TRUE(rows.contains(library));
    EXPECT_EQ(usage[library], 2);
    EXPECT_FALSE(rows.contains(copy.string())); // another program's executable is never listed
}

TEST_F(LinuxCheckTest, ARunningCopyDoesNotHoldUpTheCheck) {
    // Every process maps its own libraries, so the new copy's answer is whole: nothing to wait for.
    ProcessGuard running{LaunchProgram(TAMBRIX_PROBE, {}, [] {}).pid};
    ASSERT_GT(running.pid(), 0);
    LinuxServices services(options);
    const auto rows = check(services);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(paths(rows), executableMappings(probe.pid()));
    EXPECT_EQ(usage[std::filesystem::canonical(TAMBRIX_PROBE).string()], 2);
}

// Processes that other programs keep running while a check runs: each ends with the object.
class RunningPrograms {
public:
    RunningPrograms() = default;
    RunningPrograms(const RunningPrograms&) = delete;
    RunningPrograms& operator=(const RunningPrograms&) = delete;
    ~RunningPrograms() {
        for (const int pid : m_pids)
            ::kill(pid, SIGKILL);
    }
    // Starts `path` with `preload` (when not empty) loaded into it, and waits until it maps that.
    void start(const std::string& path, const std::string& preload = {}) {
        // The optional keeps the variable set until this function returns. The started program
        // inherits it, and a check that follows does not.
        std::optional<testing::ScopedEnvironment> environment;
        if (!preload.empty())
            environment.emplace("LD_PRELOAD", preload);
        LaunchOptions options;
        options.traceExit = false;
        const int pid = LaunchProgram(path, options, [] {}).pid;
        // Recorded before anything can fail below, so the destructor ends the process also when
        // the assertion does not hold.
        m_pids.push_back(pid);
        // An empty path stands for no preload and switches off both the wait and the assertion.
        // Otherwise the wait lasts at most 250 times 20 milliseconds, 5 seconds.
        const std::string canonical =
            preload.empty() ? std::string() : std::filesystem::canonical(preload).string();
        for (int wait = 0; wait < 250 && !canonical.empty() && !executableMappings(pid).contains(canonical);
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A failed assertion leaves only this function; the caller goes on to its check, although
        // the test is already marked as failed.
        ASSERT_TRUE(canonical.empty() || executableMappings(pid).contains(canonical))
            << path << " " << preload;
    }

private:
    std::vector<int> m_pids;
};

// Copies `from` to `to` (replacing it by a new file, as a package upgrade does: the old one stays mapped
// as a deleted file by those that map it).
void installCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to.parent_path());
    // The new file is completed under another name in the same directory and then renamed over the
    // old one. Copying straight onto the old file would change the bytes that running processes
    // have mapped, and none would be left with a deleted file.
    const std::filesystem::path staged = to.string() + ".new";
    std::filesystem::copy_file(from, staged, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(staged, to);
}

TEST_F(LinuxCheckTest, NamesakesOfOtherRunningProgramsNeitherHideNorAddAModule) {
    const std::filesystem::path other = directory.path() / "other";
    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    const std::string program = std::filesystem::canonical(TAMBRIX_PROBE).string();
    // A long-lived program that maps what LD_PRELOAD names.
    const std::string sleeper = directory.write("sleeper", "#!/bin/sh\nexec sleep 60\n");
    std::filesystem::permissions(sleeper, std::filesystem::perms::owner_all);
    struct Case {
        const char* what;
        std::function<void(RunningPrograms&)> setUp;
    };
    const Case cases[] = {
        {"three processes map a namesake of the probe's library from another directory",
         [&](RunningPrograms& running) {
             installCopy(library, other / "a" / std::filesystem::path(library).filename());
             for (int i = 0; i < 3; ++i)
                 running.start(sleeper, (other / "a" / std::filesystem::path(library).filename()).string());
         }},
        {"a copy of the probe of the same name runs from another directory",
         [&](RunningPrograms& running) {
             installCopy(program, other / "b" / std::filesystem::path(program).filename());
             std::filesystem::permissions(other / "b" / std::filesystem::path(program).filename(),
                                          std::filesystem::perms::owner_all);
             running.start((other / "b" / std::filesystem::path(program).filename()).string());
         }},
        {"a library was upgraded: one process maps the deleted copy, two the new file",
         [&](RunningPrograms& running) {
             const auto upgraded = other / "c" / "libupgraded.so";
             installCopy(TAMBRIX_PROBE_PLUGIN, upgraded);
             running.start(sleeper, upgraded.string());
             installCopy(TAMBRIX_PROBE_PLUGIN, upgraded);
             running.start(sleeper, upgraded.string());
             running.start(sleeper, upgraded.string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningPrograms running;
        c.setUp(running);
        LinuxServices services(options);
        const auto rows = check(services);
        EXPECT_EQ(paths(rows), executableMappings(probe.pid()));
        for (const auto& [path, row] : rows)
            EXPECT_EQ(path.find(other.string()), std::string::npos) << path;
        probe.signal(SIGKILL);
        waitUntilGone(probe.pid());
    }
}

// A script file with execute permission.
std::string writeScript(const testing::TempDirectory& directory, const std::string& name,
                        const std::string& text) {
    const std::string path = directory.write(name, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST_F(LinuxCheckTest, EveryExecutableThatTheProgramsProcessesRunIsListed) {
    const std::string probeFile = std::filesystem::canonical(TAMBRIX_PROBE).string();
    const std::string shell = std::filesystem::canonical("/bin/sh").string();
    const std::string link = (directory.path() / "alias").string();
    std::filesystem::create_symlink(TAMBRIX_PROBE, link);
    struct Case {
        const char* what;
        std::string path;
        std::set<std::string> executables;
    };
    const Case cases[] = {
        {"a link of another name to the program", link, {probeFile}},
        {"a script run by the program as its interpreter",
         writeScript(directory, "interpreted", std::string("#!") + TAMBRIX_PROBE + "\n"),
         {probeFile}},
        {"a shell wrapper that executes the program",
         writeScript(directory, "exec-wrapper", std::string("#!/bin/sh\nexec ") + TAMBRIX_PROBE + "\n"),
         {shell, probeFile}},
        {"a shell wrapper that starts the program",
         writeScript(directory, "start-wrapper", std::string("#!/bin/sh\n") + TAMBRIX_PROBE + "\nexit 0\n"),
         {shell, probeFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.path = c.path;
        LinuxServices services(options);
        const std::set<std::string> listed = paths(check(services));
        for (const std::string& executable : c.executables)
            EXPECT_TRUE(listed.contains(executable)) << executable;
        EXPECT_TRUE(listed.contains(std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string()));
        ::kill(-probe.pid(), SIGKILL);
        waitUntilGone(probe.pid());
    }
}

TEST_F(LinuxCheckTest, ChildrenThatEndAtOnceAreListedWithWhatTheLoaderLoadedForThem) {
    const testing::ScopedEnvironment quick("TAMBRIX_PROBE_QUICK", "1");
    const testing::ScopedEnvironment plugin("TAMBRIX_PROBE_PLUGIN",
                                            std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string());
    const std::string wrapper =
        writeScript(directory, "wrapper",
                    std::string("#!/bin/sh\n") + TAMBRIX_PROBE + "\n" + TAMBRIX_PROBE + "\nexit 0\n");
    // The expected set comes from a separate run of the wrapper under the loader's own account, as
    // the short-lived children leave no mappings to read later. The account names what the loader
    // loaded but not the executables themselves, so shell and probe are added by hand.
    std::set<std::string> expected = testing::LoaderAccount(wrapper);
    // Makes sure that the plugin was really opened in that run; otherwise the comparison would say
    // nothing about libraries opened on demand.
    ASSERT_TRUE(expected.contains(std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string()));
    expected.insert(std::filesystem::canonical("/bin/sh").string());
    expected.insert(std::filesystem::canonical(TAMBRIX_PROBE).string());
    view.path = wrapper;
    for (int run = 0; run < 10; ++run) {
        LinuxServices services(options);
        ASSERT_EQ(paths(check(services)), expected) << "run " << run;
    }
}

// Makes a directory current for the object's life.
class CurrentDirectory {
public:
    // The previous directory is stored in the initializer, before the body changes it.
    explicit CurrentDirectory(const std::filesystem::path& directory)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    // The current directory belongs to the whole process, so leaving it changed would affect the
    // tests that run later.
    ~CurrentDirectory() { std::filesystem::current_path(m_previous); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

TEST_F(LinuxCheckTest, ARelativePathIsTakenFromWhereTheCheckBegan) {
    const std::filesystem::path app = directory.path() / "bin" / "app";
    std::filesystem::create_directories(app.parent_path());
    std::filesystem::copy_file(TAMBRIX_PROBE, app);
    const CurrentDirectory here(directory.path());
    for (const char* path : {"bin/app", "./bin/app"}) {
        SCOPED_TRACE(path);
        view.path = path;
        LinuxServices services(options);
        const auto rows = check(services);
        EXPECT_TRUE(view.messages.empty());
        EXPECT_TRUE(rows.contains(app.string()));
        EXPECT_EQ(std::filesystem::current_path(), directory.path()) << "our own directory stays";
        // The program itself runs in its own directory.
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(probe.pid()) + "/cwd"),
                  app.parent_path());
        probe.signal(SIGKILL);
        waitUntilGone(probe.pid());
    }
}

TEST_F(LinuxCheckTest, TheProgramsArgumentsMakeItLoadWhatTheyAskFor) {
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    {
        LinuxServices services(options);
        EXPECT_FALSE(check(services).contains(plugin)) << "started without arguments";
        probe.signal(SIGKILL);
        waitUntilGone(probe.pid());
    }
    view.arguments = {"--open", plugin};
    LinuxServices services(options);
    const auto rows = check(services);
    EXPECT_TRUE(rows.contains(plugin));
    EXPECT_EQ(paths(rows), executableMappings(probe.pid()));
    std::string expected = std::string(TAMBRIX_PROBE) + '\0' + "--open" + '\0' + plugin + '\0';
    EXPECT_EQ(ReadFileContent("/proc/" + std::to_string(probe.pid()) + "/cmdline").value_or(std::string()),
              expected);
}

TEST_F(LinuxCheckTest, AProgramLetGoRunsOnWithNothingOfTheWatchLeftInIt) {
    // The probe opens its plugin a second after its start and then executes a script: both long after the
    // check has let it go. A breakpoint left in its loader or its C library would end it with SIGTRAP.
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    const std::string marker = (directory.path() / "ran").string();
    const std::string next = directory.write("next", "#!/bin/sh\ntouch '" + marker + "'\n");
    std::filesystem::permissions(next, std::filesystem::perms::owner_all);
    const testing::ScopedEnvironment withPlugin("TAMBRIX_PROBE_PLUGIN", plugin);
    const testing::ScopedEnvironment thenExec("TAMBRIX_PROBE_THEN_EXEC", next);
    LinuxServices services(options);
    const auto rows = check(services);
    EXPECT_FALSE(rows.contains(plugin)) << "opened after the check";
    for (int wait = 0; wait < 250 && !std::filesystem::exists(marker); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the probe opened its plugin and executed the script";
}

TEST_F(LinuxCheckTest, AProgramThatTracesAChildTracesItAsWithoutTheCheck) {
    // A debugger's child that asks to be traced, and a tracer that attaches to its child: the check lets each
    // go at its first ptrace call (and the child it attaches to), and says so.
    for (const std::string mode : {"traceme", "seize"}) {
        SCOPED_TRACE(mode);
        const std::string result = (directory.path() / ("traced-" + mode)).string();
        view.path = TAMBRIX_TRACER;
        view.arguments = {mode, result};
        LinuxServices services(options);
        check(services);
        for (int wait = 0; wait < 250 && !std::filesystem::exists(result); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadFileContent(result).value_or(std::string()), "0") << "the tracing worked";
        const StartFacts facts = services.lastStartFacts();
        ASSERT_FALSE(facts.caveats.empty());
        EXPECT_EQ(facts.caveats.front().kind, "tracer");
        probe.signal(SIGKILL);
        waitUntilGone(probe.pid());
    }
}

TEST_F(LinuxCheckTest, ASetUserIdProgramRunsWithItsPrivilegesForAnOrdinaryUser) {
    // An ordinary user checks a set-user-ID copy of a program that writes whom it runs as: through a shell,
    // and directly. Under a trace the kernel would not grant it root; the check lets it run untraced.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root, to make the set-user-ID file and become another user";
    constexpr int nobody = 65534;
    const std::filesystem::path place = directory.path() / "setuid";
    std::filesystem::create_directories(place / "out");
    std::filesystem::copy_file(TAMBRIX_EFFECTIVE_USER, place / "whoami");
    std::filesystem::copy_file(TAMBRIX_BINARY, place / "tambrix");
    ASSERT_EQ(::chmod((place / "whoami").c_str(), 04755), 0);
    ASSERT_EQ(::chown((place / "out").c_str(), nobody, nobody), 0);
    for (const std::filesystem::path& folder : {directory.path(), place})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    struct statvfs volume {};
    if (::statvfs(place.c_str(), &volume) == 0 && (volume.f_flag & ST_NOSUID) != 0)
        GTEST_SKIP() << "the temporary folder is mounted nosuid";
    const std::string asNobody = "cd '" + place.string() + "' && HOME='" + (place / "out").string() +
                                 "' XDG_CACHE_HOME='" + (place / "out").string() +
                                 "' setpriv --reuid=65534 --regid=65534 --clear-groups ./tambrix --check ";
    const std::string whoami = (place / "whoami").string();
    const std::string out = (place / "out").string();
    const struct {
        std::string name;
        std::string command;
        std::string expected; // a line the command must print on standard error
    } cases[] = {
        {"through-a-shell", "/bin/sh --end -- -c \"'" + whoami + "' '" + out + "/through-a-shell'\"",
         "before it executed " + whoami + ", a set-user-ID program"},
        {"directly", "'" + whoami + "' -- '" + out + "/directly'", whoami + " is a set-user-ID program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::CommandResult result = testing::RunCommand(asNobody + c.command + " 2>&1 >/dev/null");
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("could not be traced"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("running as process"), std::string::npos) << "it has ended: " << result.out;
        const std::string ran = ReadFileContent((place / "out" / c.name).string()).value_or(std::string());
        EXPECT_EQ(ran.substr(0, ran.find(' ')), "0") << "its effective user is root: " << ran;
    }
}

TEST_F(LinuxCheckTest, ALibraryOpenedOnDemandNeedsTheExtendedSearch) {
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    const testing::ScopedEnvironment environment("TAMBRIX_PROBE_PLUGIN", plugin);
    {
        LinuxServices services(options);
        const auto rows = check(services);
        EXPECT_FALSE(rows.contains(plugin));
        probe.signal(SIGKILL);
    }
    // The copy must be gone before the next check starts, or that check waits for it.
    for (int wait = 0;
         wait < 100 && std::filesystem::exists("/proc/" + std::to_string(probe.pid()) + "/maps") &&
         !executableMappings(probe.pid()).empty();
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    view.extended = true;
    LinuxServices services(options);
    view.beforeAnswer = [&] {
        // The user works with the program until it has opened its library.
        EXPECT_TRUE(testing::WaitFor(
            [&] { return executableMappings(services.startedProcess().pid).contains(plugin); },
            std::chrono::seconds(5)))
            << "the program never opened its library";
    };
    const auto rows = check(services);
    EXPECT_TRUE(rows.contains(plugin));
    EXPECT_EQ(view.prompts.size(), 1u);
}

} // namespace
} // namespace tambrix::platform::linuxos

namespace tambrix::platform::linuxos {
namespace {

// A program checked while it writes the loader's account of what it loads; the check must list exactly those
// files, and the program's executables, in every one of 20 checks on a busy machine.
struct AccountedProgram {
    std::string path;
    std::vector<std::string> executables;
    bool needsDisplay = false;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> arguments = {};
    int runs = 20; // fewer for a program that takes its time on purpose
    // For a program that never settles (it keeps drawing), the wait's limit in each run instead of the
    // default one (zero: the default). Such a run counts only where the loader's account had stood still for
    // LoadsOverFor when the program was listed; a run whose loads went on too long for that is made again
    // with the default limit.
    std::chrono::milliseconds limit{0};
};

// How long the loader's account must have stood still when a run with a shorter limit is listed: the loads
// are over, so that the account and the listing, read one after the other, see the same files.
constexpr std::chrono::milliseconds LoadsOverFor{1000};

// How many bytes the loader has written to the accounts in `directory` so far.
std::uintmax_t AccountSize(const std::filesystem::path& directory) {
    std::uintmax_t size = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::uintmax_t file = entry.file_size(error);
        if (!error)
            size += file;
    }
    return size;
}

class LoaderAccountCheckTest : public LinuxCheckTest {
protected:
    void expectTheLoadersAccount(const AccountedProgram& program) {
        const bool required = std::getenv("TAMBRIX_REQUIRE_LIVE") != nullptr;
        if (!std::filesystem::exists(program.path)) {
            if (required)
                FAIL() << program.path << " is not installed";
            GTEST_SKIP() << program.path << " is not installed";
        }
        std::optional<testing::XvfbDisplay> display;
        if (program.needsDisplay) {
            display.emplace();
            if (!display->valid()) {
                if (required)
                    FAIL() << "Xvfb did not start";
                GTEST_SKIP() << "no Xvfb";
            }
        }
        std::vector<std::unique_ptr<testing::ScopedEnvironment>> environment;
        environment.push_back(std::make_unique<testing::ScopedEnvironment>(
            "XDG_CONFIG_HOME", (directory.path() / "config").string()));
        environment.push_back(std::make_unique<testing::ScopedEnvironment>(
            "XDG_CACHE_HOME", (directory.path() / "cache").string()));
        for (const auto& [name, value] : program.environment)
            environment.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
        view.path = program.path;
        view.arguments = program.arguments;
        const std::chrono::milliseconds defaultLimit = options.launch.limit;
        for (int run = 0; run < program.runs; ++run) {
            std::chrono::milliseconds limit = program.limit.count() > 0 ? program.limit : defaultLimit;
            for (;;) {
                const testing::TempDirectory accounts;
                std::set<std::string> listed;
                std::optional<std::set<std::string>> expected;
                std::chrono::steady_clock::duration loadsOverFor{};
                {
                    const testing::ScopedEnvironment debug("LD_DEBUG", "files,libs");
                    const testing::ScopedEnvironment output("LD_DEBUG_OUTPUT",
                                                            (accounts.path() / "ld").string());
                    options.launch.limit = limit;
                    LinuxServices services(options);
                    options.launch.limit = defaultLimit;
                    std::uintmax_t accountSize = 0;
                    auto lastLoad = std::chrono::steady_clock::now();
                    // The account up to the moment of settling: as it stands at the first dispatch after the
                    // start. Until then each dispatch of the wait notes when the account last grew.
                    view.onDispatch = [&](int) {
                        if (expected)
                            return;
                        const auto now = std::chrono::steady_clock::now();
                        if (services.startedProcess().pid > 0) {
                            expected = testing::LoaderAccountIn(accounts.path());
                            loadsOverFor = now - lastLoad;
                        } else if (const std::uintmax_t size = AccountSize(accounts.path());
                                   size != accountSize) {
                            accountSize = size;
                            lastLoad = now;
                        }
                    };
                    listed = paths(check(services));
                    view.onDispatch = nullptr;
                }
                ASSERT_TRUE(expected);
                const bool again = limit != defaultLimit && loadsOverFor < LoadsOverFor;
                if (!again) {
                    for (const std::string& executable : program.executables)
                        expected->insert(std::filesystem::canonical(executable).string());
                    ASSERT_EQ(listed, *expected) << "run " << run;
                }
                ::kill(-probe.pid(), SIGKILL);
                waitUntilGone(probe.pid());
                if (!again)
                    break;
                // The shorter wait ran out while the loads had not long been over (a busy machine): a load
                // between the account and the listing could part them, so the run is made with the default
                // limit.
                limit = defaultLimit;
            }
        }
    }
};

// Both sides of the comparison belong to the moment of settling, so the pause must not make the
// listing and the loader's account disagree about the plugin.
TEST_F(LoaderAccountCheckTest, AProgramThatPausesBetweenTwoLoads) {
    expectTheLoadersAccount(
        {TAMBRIX_PROBE,
         {TAMBRIX_PROBE},
         false,
         {{"TAMBRIX_PROBE_PAUSE", "300"},
          {"TAMBRIX_PROBE_PLUGIN", std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string()}}});
}

TEST_F(LoaderAccountCheckTest, APythonScriptThatImportsModules) {
    // The script's interpreter is the program's executable; where there is no python3, the check of the
    // interpreter itself reports it missing.
    std::error_code error;
    // With the error argument a missing file sets error instead of throwing.
    const std::string python = std::filesystem::canonical("/usr/bin/python3", error).string();
    if (error) {
        // The helper finds the path missing and skips or fails; the return then keeps the script
        // from being tried without its interpreter.
        expectTheLoadersAccount({"/usr/bin/python3", {}, false, {}});
        return;
    }
    // The imports bring in extension modules with libraries of their own, and the pause keeps the
    // script running, so that it is still there when the check settles.
    const std::string script = directory.write(
        "imports.py", "#!/usr/bin/python3\nimport ssl, sqlite3, ctypes, signal\nsignal.pause()\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The interpreter is named as the executable and not the script, which is only read and never
    // mapped as a program.
    expectTheLoadersAccount({script, {python}, false, {}});
}

TEST_F(LoaderAccountCheckTest, ProgramsThatPauseUnloadOrExecuteAnotherImage) {
    // Each lists exactly what the loader loaded: a load is seen as it is made, also one undone before the
    // program ends or executes another image, and a pause before the real program starts is waited for.
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    const std::string probeFile = std::filesystem::canonical(TAMBRIX_PROBE).string();
    const std::string shell = std::filesystem::canonical("/bin/sh").string();
    const std::string sleep = std::filesystem::canonical("/bin/sleep").string();
    const std::string trueProgram = std::filesystem::canonical("/bin/true").string();
    const std::string wrapper = directory.write("pauses", "#!/bin/sh\nsleep 0.7\nexec '" + probeFile + "'\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    const std::pair<std::string, std::string> withPlugin{"TAMBRIX_PROBE_PLUGIN", plugin};
    const struct {
        std::string name;
        AccountedProgram program;
    } cases[] = {
        {"a wrapper that pauses before it executes the program",
         {wrapper, {shell, sleep, probeFile}, false, {withPlugin, {"TAMBRIX_PROBE_QUICK", "1"}}, {}, 3}},
        {"a library loaded and unloaded before the program ends",
         {probeFile,
          {probeFile},
          false,
          {withPlugin, {"TAMBRIX_PROBE_UNLOAD", "1"}, {"TAMBRIX_PROBE_QUICK", "1"}},
          {},
          5}},
        {"a library loaded and unloaded by a program that stays",
         {probeFile, {probeFile}, false, {withPlugin, {"TAMBRIX_PROBE_UNLOAD", "1"}}, {}, 5}},
        {"a library loaded before the program executes another image",
         {probeFile,
          {probeFile, trueProgram},
          false,
          {withPlugin, {"TAMBRIX_PROBE_QUICK", "1"}, {"TAMBRIX_PROBE_THEN_EXEC", trueProgram}},
          {},
          5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectTheLoadersAccount(c.program);
        if (HasFatalFailure() || IsSkipped())
            return;
    }
}

TEST_F(LoaderAccountCheckTest, APythonScriptThatSleepsBeforeItImports) {
    std::error_code error;
    const std::string python = std::filesystem::canonical("/usr/bin/python3", error).string();
    if (error)
        GTEST_SKIP() << "no python3";
    expectTheLoadersAccount(
        {"/usr/bin/python3", {python}, false, {}, {"-c", "import time; time.sleep(1); import ssl"}, 2});
}

// Needs a display, without which the program would end before its window and be checked in a
// different state.
TEST_F(LoaderAccountCheckTest, Xclock) {
    expectTheLoadersAccount({"/usr/bin/xclock", {"/usr/bin/xclock"}, true, {}});
}

TEST_F(LoaderAccountCheckTest, TheGtkWidgetFactory) {
    // Its window redraws some sixty times a second for as long as it runs, so a check of it never settles and
    // would wait out the whole default limit in every run; its loads are over long before a shorter one.
    expectTheLoadersAccount({"/usr/bin/gtk3-widget-factory",
                             {"/usr/bin/gtk3-widget-factory"},
                             true,
                             {},
                             {},
                             20,
                             std::chrono::milliseconds(2000)});
}

TEST_F(LoaderAccountCheckTest, ThisProjectsOwnWindow) {
    expectTheLoadersAccount({TAMBRIX_BINARY, {TAMBRIX_BINARY}, true, {}});
}

} // namespace
} // namespace tambrix::platform::linuxos
