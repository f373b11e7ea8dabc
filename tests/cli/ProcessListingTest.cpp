// --pid on a running probe program, compared with what its own /proc/PID/maps shows; and the PATH lookup of
// a bare program name.
#include "cli/ProcessListing.h"
#include "platform/linux/launch/ProgramOnPath.h"
#include "support/ExecutableMappings.h"
#include "support/ProcessGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <spawn.h>

// POSIX leaves this declaration to the program. Passing it to posix_spawn hands the probe the
// environment of the test.
extern char** environ;

namespace tambrix::cli {
namespace {

// Starts the probe program under a name of its own (other builds may run probes too) and waits until its
// own library is mapped.
int startProbe(const std::string& program) {
    std::filesystem::copy_file(TAMBRIX_PROBE, program);
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 0;
    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    EXPECT_TRUE(testing::WaitFor([&] { return testing::executableMappings(pid).contains(library); },
                                 std::chrono::seconds(2)))
        << "the probe never mapped its library";
    return pid;
}

class ProcessListingTest : public ::testing::Test {
protected:
    ProcessListingTest()
        : program((directory.path() / ("probe" + std::to_string(::getpid()))).string()),
          probe(startProbe(program)) {}
    ~ProcessListingTest() override {
        if (probe.pid() > 0) {
            probe.signal(SIGKILL);
            ::waitpid(probe.pid(), nullptr, 0);
            probe.own(0);
        }
    }

    int list(std::vector<std::string> processes, OutputFormat format, std::string& out, std::string& err) {
        CommandLine line;
        line.action = CommandLine::Action::Processes;
        line.processes = std::move(processes);
        line.format = format;
        std::ostringstream outStream, errStream;
        const int status =
            RunProcessListing(line, (directory.path() / "cache").string(), outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return status;
    }
    // The rows of a tab-separated result by path, the header row left out.
    static std::map<std::string, std::vector<std::string>> rows(const std::string& text) {
        std::map<std::string, std::vector<std::string>> out;
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            line.pop_back(); // the carriage return
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');)
                cells.push_back(cell);
            out[cells.at(2)] = cells;
        }
        return out;
    }

    testing::TempDirectory directory;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    std::string program;
    testing::ProcessGuard probe;
};

TEST_F(ProcessListingTest, ListsEveryFileTheProcessMapsWithTheColumnsOfACheck) {
    ASSERT_GT(probe.pid(), 0);
    std::string out, err;
    ASSERT_EQ(list({std::to_string(probe.pid())}, OutputFormat::Tsv, out, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(out.starts_with("Name\tProductname\tFilename\t"));
    const auto listed = rows(out);
    std::set<std::string> paths;
    for (const auto& [path, cells] : listed)
        paths.insert(path);
    EXPECT_EQ(paths, testing::executableMappings(probe.pid()));

    ASSERT_TRUE(listed.contains(program));
    EXPECT_EQ(listed.at(program)[0], "probe" + std::to_string(::getpid())); // the executable is listed too
    const std::string library = std::filesystem::canonical(TAMBRIX_PROBE_LIBRARY).string();
    ASSERT_TRUE(listed.contains(library));
    EXPECT_EQ(listed.at(library)[0], std::filesystem::path(library).filename().string());
    EXPECT_EQ(listed.at(library)[7].size(), 4u);

    // The same process named twice, once by its program's name, is listed once.
    std::string again;
    ASSERT_EQ(list({std::to_string(probe.pid()), std::filesystem::path(program).filename().string()},
                   OutputFormat::Tsv, again, err),
              0)
        << err;
    EXPECT_EQ(rows(again), listed);
}

TEST_F(ProcessListingTest, JsonNamesTheProcessAndEachModulesPackage) {
    ASSERT_GT(probe.pid(), 0);
    std::string out, err;
    ASSERT_EQ(list({std::to_string(probe.pid())}, OutputFormat::Json, out, err), 0) << err;
    const nlohmann::json result = nlohmann::json::parse(out);
    EXPECT_FALSE(result.contains("program"));
    ASSERT_EQ(result["processes"].size(), 1u);
    EXPECT_EQ(result["processes"][0]["pid"], probe.pid());
    EXPECT_EQ(result["processes"][0]["executable"], program);
    bool libc = false;
    for (const nlohmann::json& module : result["modules"]) {
        EXPECT_EQ(module["usage"], 1);
        if (module["name"] == "libc.so.6") {
            libc = true;
            EXPECT_EQ(module["package"], "libc6");
            EXPECT_FALSE(module["architecture"].get<std::string>().empty());
            EXPECT_EQ(module["productName"], "libc6");
        }
        if (module["name"] == "libtambrixprobe.so") {
            EXPECT_TRUE(module["package"].is_null());
        }
    }
    EXPECT_TRUE(libc);
}

TEST_F(ProcessListingTest, AProcessThatDoesNotExistIsAnError) {
    std::string out, err;
    // The largest signed 32-bit number lies far above the highest process id Linux hands out, so
    // it can never be in use.
    EXPECT_EQ(list({"2147483647"}, OutputFormat::Tsv, out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "tambrix: no process with id 2147483647\n");
    EXPECT_EQ(list({"no-such-program-runs"}, OutputFormat::Tsv, out, err), 1);
    EXPECT_EQ(err, "tambrix: no process that can be read runs a program named no-such-program-runs\n");
}

// A bare name is looked up in the absolute folders of PATH only, never in the current folder: as root in
// /tmp, `tambrix --check ls` must not run a /tmp/ls that another user left there. Neither an empty entry
// nor a relative one (which a shell takes from the current folder) is searched; with PATH unset, the
// system's default path is.
TEST(ProgramOnPath, ABareNameIsLookedUpInTheAbsoluteFoldersOfPathOnly) {
    testing::TempDirectory directory;
    const std::string bin = (directory.path() / "bin").string();
    const std::string tool = directory.write("bin/mytool", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    directory.write("bin/plain", "not executable");
    const std::string planted = directory.write("here/ls", "#!/bin/sh\n");
    std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
    directory.write("here/bin/ls", "#!/bin/sh\n");
    std::filesystem::permissions(directory.path() / "here/bin/ls", std::filesystem::perms::owner_all);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(directory.path() / "here");
    using platform::linuxos::ProgramOnPath;
    const std::optional<std::string> none;
    const struct {
        const char* path; // nullptr: PATH unset
        std::string name;
        std::optional<std::string> found;
    } cases[] = {
        {"/nonexistent:BIN", "mytool", tool},
        {"/nonexistent:BIN", "plain", none},
        {"/nonexistent:BIN", "missing", none},
        {"/nonexistent:BIN", "./mytool", "./mytool"},
        {"/nonexistent:BIN", tool, tool},
        {"/nonexistent:BIN", "", ""},
        {"BIN/", "mytool", bin + "/mytool"},
        {"BIN", "ls", none},
        {":BIN", "ls", none},
        {"BIN::", "ls", none},
        {".:bin:BIN", "ls", none},
        {"", "ls", none},
        {nullptr, "ls", "/bin/ls"},
        {nullptr, "mytool", none},
    };
    for (const auto& c : cases) {
        std::string path = c.path ? c.path : "";
        if (const std::size_t at = path.find("BIN"); at != std::string::npos)
            path.replace(at, 3, bin);
        SCOPED_TRACE((c.path ? path : "(unset)") + " " + c.name);
        const testing::ScopedEnvironment environment{"PATH", path};
        if (!c.path)
            ::unsetenv("PATH");
        EXPECT_EQ(ProgramOnPath(c.name), c.found);
    }
    std::filesystem::current_path(here);
}

} // namespace
} // namespace tambrix::cli
