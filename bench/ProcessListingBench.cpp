// --pid of one process (this benchmark's own, which maps a handful of libraries) against the least any
// listing must do: read that process's maps once and look up the package of each executable file it maps,
// with a package database made anew as the command makes one. Both run in the same rounds; the counter
// "ratio" is meant to stay within 1.2.
#include "cli/ProcessListing.h"
#include "survey/platform/linux/PackageDatabase.h"
#include "survey/platform/linux/ProcScanner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using namespace tambrix;
using platform::linuxos::PackageDatabase;

std::string cacheDirectory() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::string(cache) + "/tambrix";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/tambrix";
}

// Reads the maps file and looks up each executable file's package; returns how many packages were found.
int bareListing(int pid, const std::string& cache) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    std::set<std::string> paths;
    std::string line;
    while (std::getline(text, line))
        if (const auto parsed = platform::linuxos::ParseMapsLine(line); parsed && parsed->executable)
            paths.emplace(parsed->path);
    PackageDatabase packages("/var/lib/dpkg", "/", cache);
    int found = 0;
    for (const std::string& path : paths)
        found += packages.ownerOf(path).has_value();
    return found;
}

void BM_ProcessListing(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int pid = static_cast<int>(::getpid());
    const std::string cache = cacheDirectory();
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Processes;
    line.processes = {std::to_string(pid)};
    bareListing(pid, cache); // the package index is current before the timing starts
    Clock::duration listingTime{}, bareTime{};
    auto bare = [&] {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(bareListing(pid, cache));
        bareTime += Clock::now() - start;
    };
    auto listing = [&] {
        const auto start = Clock::now();
        std::ostringstream out, err;
        benchmark::DoNotOptimize(cli::RunProcessListing(line, "/proc", cache, out, err));
        benchmark::DoNotOptimize(out.str().size());
        listingTime += Clock::now() - start;
    };
    // The two take turns at going first, so that neither always finds the caches warmed by the other.
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst) {
            bare();
            listing();
        } else {
            listing();
            bare();
        }
        bareFirst = !bareFirst;
    }
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    const double rounds = static_cast<double>(state.iterations());
    state.counters["pid_ms"] = milliseconds(listingTime) / rounds;
    state.counters["bare_ms"] = milliseconds(bareTime) / rounds;
    state.counters["ratio"] = milliseconds(listingTime) / milliseconds(bareTime);
}
BENCHMARK(BM_ProcessListing)->Unit(benchmark::kMillisecond);

} // namespace
