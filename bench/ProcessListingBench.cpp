// --pid of one process (this benchmark's own, which maps a handful of libraries) against the least any
// listing must do: read that process's maps once and look up the package of each executable file it maps,
// with a package database made anew as the command makes one. Both run in the same rounds; the counter
// "ratio" (wall clock; "cpu_ratio" the same
// in processor time, steadier on a busy machine) is meant to stay within 1.2.
#include "cli/ProcessListing.h"
#include "platform/linux/packages/PackageDatabase.h"
#include "platform/linux/proc/ProcScanner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using namespace tambrix;

// Processor time of this thread, user and system: steadier than the wall clock on a busy machine.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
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
    std::chrono::nanoseconds listingCpu{}, bareCpu{};
    auto bare = [&] {
        const auto start = Clock::now();
        const auto cpu = threadTime();
        benchmark::DoNotOptimize(bareListing(pid, cache));
        bareCpu += threadTime() - cpu;
        bareTime += Clock::now() - start;
    };
    auto listing = [&] {
        const auto start = Clock::now();
        const auto cpu = threadTime();
        std::ostringstream out, err;
        benchmark::DoNotOptimize(cli::RunProcessListing(line, cache, out, err));
        benchmark::DoNotOptimize(out.str().size());
        listingCpu += threadTime() - cpu;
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
    state.counters["cpu_ratio"] =
        static_cast<double>(listingCpu.count()) / static_cast<double>(bareCpu.count());
}
BENCHMARK(BM_ProcessListing)->Unit(benchmark::kMillisecond);

} // namespace
