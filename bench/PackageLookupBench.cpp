// The package lookup of a typical check against one `dpkg -S` naming the same files: the shared objects
// that a few running processes map plus some from /usr/lib/x86_64-linux-gnu, looked up in this machine's
// dpkg database. The lookup with a current index (construction included) is meant to cost at most half of
// the one dpkg call; the rebuild after a database change is measured as well.

#include "platform/linux/packages/PackageDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tambrix::platform::linuxos::PackageDatabase;

constexpr std::size_t FileCount = 60;
const char* const DpkgRoot = "/var/lib/dpkg";

// Adds the shared objects that the process maps, each once, up to FileCount.
void addMappedObjects(const fs::path& maps, std::vector<std::string>& files, std::set<std::string>& seen) {
    std::ifstream in(maps);
    for (std::string line; files.size() < FileCount && std::getline(in, line);) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos)
            continue;
        std::string path = line.substr(slash);
        if (path.ends_with(" (deleted)"))
            continue;
        if (seen.insert(path).second)
            files.push_back(std::move(path));
    }
}

// The file list of the benchmark: mapped shared objects of this and a few other processes, then libraries
// from /usr/lib/x86_64-linux-gnu, FileCount in all.
const std::vector<std::string>& sampleFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        std::set<std::string> seen;
        addMappedObjects("/proc/self/maps", list, seen);
        std::error_code ignored;
        int processes = 0;
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            const std::string name = entry.path().filename().string();
            if (processes >= 4 || list.size() >= FileCount / 2)
                break;
            if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                name != std::to_string(::getpid())) {
                addMappedObjects(entry.path() / "maps", list, seen);
                ++processes;
            }
        }
        std::vector<std::string> libraries;
        for (const auto& entry : fs::directory_iterator("/usr/lib/x86_64-linux-gnu", ignored)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ignored) && name.find(".so.") != std::string::npos)
                libraries.push_back(entry.path().string());
        }
        std::sort(libraries.begin(), libraries.end());
        for (std::string& path : libraries) {
            if (list.size() >= FileCount)
                break;
            if (seen.insert(path).second)
                list.push_back(std::move(path));
        }
        return list;
    }();
    return files;
}

// A cache directory for the benchmark's index, removed at exit.
const std::string& cacheDirectory() {
    static const struct Directory {
        std::string path;
        Directory() {
            std::string pattern = (fs::temp_directory_path() / "tambrix-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr)
                path = pattern;
        }
        ~Directory() {
            std::error_code ignored;
            if (!path.empty())
                fs::remove_all(path, ignored);
        }
    } directory;
    return directory.path;
}

void removeIndex() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cacheDirectory(), ignored))
        fs::remove(entry.path(), ignored);
}

// Constructs the database and looks every sample file up; counts the files that have an owner.
void lookUpAll(benchmark::State& state, const std::string& cache) {
    PackageDatabase database(DpkgRoot, "/", cache);
    int owned = 0;
    for (const std::string& path : sampleFiles()) {
        const auto owner = database.ownerOf(path);
        owned += owner.has_value();
        benchmark::DoNotOptimize(owner);
    }
    state.counters["files"] = static_cast<double>(sampleFiles().size());
    state.counters["owned"] = owned;
}

bool haveDatabase(benchmark::State& state) {
    if (fs::exists(fs::path(DpkgRoot) / "status") && !cacheDirectory().empty())
        return true;
    state.SkipWithError("no dpkg database or no temporary directory");
    return false;
}

// The usual case: the index is current; construction and the lookups of the whole list.
void BM_PackageLookupWarm(benchmark::State& state) {
    if (!haveDatabase(state))
        return;
    lookUpAll(state, cacheDirectory()); // makes the index
    for (auto _ : state)
        lookUpAll(state, cacheDirectory());
}
BENCHMARK(BM_PackageLookupWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// After a database change: every list read, the index rebuilt and written, then the lookups.
void BM_PackageLookupColdRebuild(benchmark::State& state) {
    if (!haveDatabase(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        removeIndex();
        state.ResumeTiming();
        lookUpAll(state, cacheDirectory());
    }
}
BENCHMARK(BM_PackageLookupColdRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without a cache directory: every construction reads the whole database, nothing is written.
void BM_PackageLookupWithoutCache(benchmark::State& state) {
    if (!haveDatabase(state))
        return;
    for (auto _ : state)
        lookUpAll(state, std::string());
}
BENCHMARK(BM_PackageLookupWithoutCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// One `dpkg -S` naming every sample file, its output discarded.
void BM_DpkgSearch(benchmark::State& state) {
    std::vector<char*> arguments = {const_cast<char*>("dpkg"), const_cast<char*>("-S")};
    for (const std::string& path : sampleFiles())
        arguments.push_back(const_cast<char*>(path.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawnp(&child, "dpkg", &actions, nullptr, arguments.data(), environ) != 0) {
            state.SkipWithError("dpkg cannot be started");
            break;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // dpkg -S exits 1 when some file has no owner (a /usr-merged spelling, say); 2 is a real failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("dpkg -S failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["files"] = static_cast<double>(sampleFiles().size());
}
BENCHMARK(BM_DpkgSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
