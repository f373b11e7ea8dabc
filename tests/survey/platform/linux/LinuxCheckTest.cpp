// Checks of a real program on this machine: the probe program, its own library and the library it opens on
// demand, compared with what the probe's own /proc/PID/maps shows.
#include "check/CheckRun.h"
#include "support/ExecutableMappings.h"
#include "support/FakeView.h"
#include "support/ProcessGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "survey/platform/linux/LinuxServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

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
    explicit Noise(const testing::TempDirectory& directory) {
        LaunchOptions quiet;
        quiet.traceExit = false;
        quiet.settle = std::chrono::milliseconds(10);
        const std::string loop = directory.write(
            "noise-loop", "#!/bin/sh\nwhile :; do ls -l /usr/lib >/dev/null; sort --version >/dev/null; "
                          "id >/dev/null; done\n");
        std::filesystem::permissions(loop, std::filesystem::perms::owner_all);
        m_groups[0] = LaunchProgram(loop, quiet, {}).pid;
        m_groups[1] = LaunchProgram(TAMBRIX_NOISE_MAPPER, quiet, {}).pid;
    }
    ~Noise() {
        for (const int group : m_groups)
            if (group > 0)
                ::kill(-group, SIGKILL);
    }
    Noise(const Noise&) = delete;
    Noise& operator=(const Noise&) = delete;

private:
    int m_groups[2] = {0, 0};
};

// Waits (bounded) until the process has left memory, so that the next check does not wait for it.
void waitUntilGone(int pid) {
    for (int wait = 0; wait < 250 && !executableMappings(pid).empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
        EXPECT_EQ(run.StartButtonClick(), RunOutcome::Finished);
        probe.pid = services.lastStartedPid();
        EXPECT_GT(probe.pid, 0);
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
    const std::set<std::string> mapped = executableMappings(probe.pid);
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
        ASSERT_EQ(paths(rows), executableMappings(probe.pid)) << "run " << run;
        ::kill(probe.pid, SIGKILL);
        waitUntilGone(probe.pid);
        usage.clear();
    }
}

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
        EXPECT_TRUE(rows.contains(program));
    }
}

TEST_F(LinuxCheckTest, AFailedStartIsReportedAndKeepsThePreviousResult) {
    LinuxServices services(options);
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    ResultGrid grid;
    services.setMessagePump(&view);
    CheckRun run(survey, grid, view);
    ASSERT_EQ(run.StartButtonClick(), RunOutcome::Finished);
    const ProcessGuard first(services.lastStartedPid());
    const int rows = grid.rowCount();
    ASSERT_GT(rows, 2);
    const std::vector<ModuleRecord> previous = survey.resultList().records();

    const std::string text = directory.write("notes.txt", "just text\n");
    std::filesystem::permissions(text, std::filesystem::perms::owner_all);
    struct Case {
        int language;
        std::string text;
        std::string caption;
    };
    const Case cases[] = {
        {2, "Program '" + text + "' could not be started: Exec format error", "Program start failed"},
        {1, "Programm '" + text + "' konnte nicht gestartet werden: Exec format error",
         "Programmstart fehlgeschlagen"},
    };
    for (const Case& c : cases) {
        view.path = text;
        view.lang = c.language;
        view.caption = c.language == 1 ? "&Tambrix" : "Check &Version";
        view.messages.clear();
        EXPECT_EQ(run.StartButtonClick(), RunOutcome::StartFailed);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].text, c.text);
        EXPECT_EQ(view.messages[0].caption, c.caption);
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Stop);
        EXPECT_EQ(grid.rowCount(), rows) << "the previous result stays";
        EXPECT_EQ(survey.resultList().records().size(), previous.size()) << "no second snapshot";
        EXPECT_EQ(view.caption, view.lang == 1 ? "&Tambrix" : "Check &Version");
        EXPECT_FALSE(view.hourglass);
        EXPECT_TRUE(view.fileMenu);
    }
}

TEST_F(LinuxCheckTest, ALibraryOfARunningProgramCountsThroughItsUsage) {
    // A second copy of the probe under another file keeps the probe's library mapped before the check.
    const auto copy = directory.path() / "other_probe";
    std::filesystem::copy_file(TAMBRIX_PROBE, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ProcessGuard other{LaunchProgram(copy.string(), {}, [] {}).pid};
    ASSERT_GT(other.pid, 0);

    LinuxServices services(options);
    const auto rows = check(services);
    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    ASSERT_TRUE(rows.contains(library));
    EXPECT_EQ(usage[library], 2);
    EXPECT_FALSE(rows.contains(copy.string())); // another program's executable is never listed
}

TEST_F(LinuxCheckTest, ARunningCopyIsWaitedForUntilItEnds) {
    ProcessGuard running{LaunchProgram(TAMBRIX_PROBE, {}, [] {}).pid};
    ASSERT_GT(running.pid, 0);
    // The user closes the running copy while the check waits.
    view.onDispatch = [&](int count) {
        if (count == 8)
            ::kill(running.pid, SIGKILL);
    };
    LinuxServices services(options);
    const auto rows = check(services);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, std::string("Please end the running session of ") + TAMBRIX_PROBE);
    EXPECT_TRUE(rows.contains(std::filesystem::canonical(TAMBRIX_PROBE).string()));
    EXPECT_GE(view.dispatches, 8);
}

TEST_F(LinuxCheckTest, ALibraryOpenedOnDemandNeedsTheExtendedSearch) {
    const std::string plugin = std::filesystem::canonical(TAMBRIX_PROBE_PLUGIN).string();
    const testing::ScopedEnvironment environment("TAMBRIX_PROBE_PLUGIN", plugin);
    {
        LinuxServices services(options);
        const auto rows = check(services);
        EXPECT_FALSE(rows.contains(plugin));
        ::kill(probe.pid, SIGKILL);
    }
    // The copy must be gone before the next check starts, or that check waits for it.
    for (int wait = 0;
         wait < 100 && std::filesystem::exists("/proc/" + std::to_string(probe.pid) + "/maps") &&
         !executableMappings(probe.pid).empty();
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    view.extended = true;
    LinuxServices services(options);
    view.beforeAnswer = [&] {
        // The user works with the program until it has opened its library.
        for (int wait = 0; wait < 100 && !executableMappings(services.lastStartedPid()).contains(plugin);
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const auto rows = check(services);
    EXPECT_TRUE(rows.contains(plugin));
    EXPECT_EQ(view.prompts.size(), 1u);
}

} // namespace
} // namespace tambrix::platform::linuxos
