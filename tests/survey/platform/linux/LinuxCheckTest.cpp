// Checks of a real program on this machine: the probe program, its own library and the library it opens on
// demand, compared with what the probe's own /proc/PID/maps shows.
#include "check/CheckRun.h"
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

bool isElf(const std::string& path) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, 4);
    return std::string(magic, 4) == "\x7f" "ELF";
}

// The ELF files that the process maps executable, as its maps file shows them.
std::set<std::string> executableMappings(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (perms.find('x') != std::string::npos && !path.empty() && path[0] == '/' && isElf(path))
            paths.insert(path);
    }
    return paths;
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
    EXPECT_EQ(own[0], "libtambrixprobe.so");
    EXPECT_EQ(own[1], ""); // no package owns it
    struct stat info {};
    ASSERT_EQ(::stat(library.c_str(), &info), 0);
    EXPECT_EQ(own[4], std::to_string(info.st_size));
    EXPECT_EQ(own[7].size(), 4u);

    const std::string program = std::filesystem::canonical(TAMBRIX_PROBE).string();
    ASSERT_TRUE(rows.contains(program));
    EXPECT_EQ(rows.at(program)[0], "tambrix_probe");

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
    for (int wait = 0; wait < 100 && std::filesystem::exists("/proc/" + std::to_string(probe.pid) + "/maps") &&
                       !executableMappings(probe.pid).empty();
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    view.extended = true;
    LinuxServices services(options);
    view.beforeAnswer = [&] {
        // The user works with the program until it has opened its library.
        for (int wait = 0; wait < 100 && !executableMappings(services.lastStartedPid()).contains(plugin); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const auto rows = check(services);
    EXPECT_TRUE(rows.contains(plugin));
    EXPECT_EQ(view.prompts.size(), 1u);
}

} // namespace
} // namespace tambrix::platform::linuxos
