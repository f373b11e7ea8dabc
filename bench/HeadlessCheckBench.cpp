// The whole headless check on this machine against a bare read of every /proc/*/maps, in the same rounds.
// The launch of the program and its settle time are left out of the timing (the program is started while
// the clock is paused); the package index is loaded before the timing starts.
#include "BareMapsRead.h"
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/proc/KindCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace tambrix;

// The number of processes on this machine now.
long processCount() {
    std::vector<char> buffer(64 * 1024);
    return tambrix::bench::ReadEveryMaps(buffer);
}

// Idle processes that bring the machine up to a number of processes, ended and reaped with the object.
// They run another program than the one checked, which would otherwise be waited for as a running copy.
class Crowd {
public:
    explicit Crowd(long processes) {
        char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        for (long missing = processes - processCount(); missing > 0; --missing) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0)
                break;
            m_pids.push_back(pid);
        }
    }
    ~Crowd() {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    std::vector<pid_t> m_pids;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The test for a running copy, the before snapshot, (untimed) start of the program, the after snapshot with
// version data, and the grid fill, with the machine brought up to state.range(0) processes. Each round also
// reads every maps file once, right before the check in one round and right after it in the next, so that
// the two meet the same conditions. The counter "ratio" is the median of the rounds' ratios, which a burst of
// load on a busy machine moves far less than a ratio of sums; check_ms and bare_ms are medians as well.
// `cold`: every round has a back end of its own, as each `tambrix --check` does (its package index loaded
// before the timing); otherwise one back end serves all rounds. `kindCache` false: the cache of judged file
// kinds is removed before every round, so that each cold check reads the header of every mapped file.
void HeadlessCheckRounds(benchmark::State& state, bool cold, bool kindCache) {
    using Clock = std::chrono::steady_clock;
    using platform::linuxos::LinuxServices;
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    const std::string program = TAMBRIX_BENCH_IDLE;
    const Crowd crowd(state.range(0));
    std::unique_ptr<LinuxServices> services;
    std::unique_ptr<ModuleSurvey> survey;
    const auto freshBackEnd = [&] {
        survey.reset();
        if (!kindCache)
            ::unlink(
                (platform::linuxos::CacheDirectory({}) + '/' + platform::linuxos::KindCacheFileName).c_str());
        services = std::make_unique<LinuxServices>();
        survey = std::make_unique<ModuleSurvey>(*services, DateTimeFormats(services->intlSection()));
        services->versionData("/usr/lib/x86_64-linux-gnu/libc.so.6"); // loads the package index
    };
    freshBackEnd();
    std::vector<double> checkTimes, bareTimes, ratios;
    std::vector<char> buffer(64 * 1024);
    const auto bareRead = [&] {
        const auto start = Clock::now();
        tambrix::bench::ReadEveryMaps(buffer);
        return milliseconds(Clock::now() - start);
    };
    bool bareFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            freshBackEnd();
        double bare = bareFirst ? bareRead() : 0;
        state.ResumeTiming();

        const auto checkStart = Clock::now();
        benchmark::DoNotOptimize(services->moduleHandleOf(program)); // the test for a running copy
        survey->TakeBeforeSnapshot(program);
        const auto beforeEnd = Clock::now();
        state.PauseTiming();
        services->startProgram({program, platform::ShowCommand::Minimized, {}});
        state.ResumeTiming();
        const auto afterStart = Clock::now();
        survey->TakeAfterSnapshot(program);
        ResultGrid grid;
        FillResultGrid(*survey, grid);
        benchmark::DoNotOptimize(grid.rowCount());
        const double check = milliseconds((beforeEnd - checkStart) + (Clock::now() - afterStart));

        state.PauseTiming();
        if (const int pid = services->startedProcess().pid; pid > 0) {
            ::kill(pid, SIGKILL);
            // Wait until it has really ended, so that the next round does not find it still running.
            const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
            struct stat info {};
            for (int wait = 0; wait < 1000 && ::stat(exe.c_str(), &info) == 0; ++wait)
                ::usleep(1000);
        }
        if (!bareFirst)
            bare = bareRead();
        bareFirst = !bareFirst;
        checkTimes.push_back(check);
        bareTimes.push_back(bare);
        ratios.push_back(check / bare);
        state.ResumeTiming();
    }
    survey.reset();
    services.reset(); // writes the kind cache of the last round
    state.counters["check_ms"] = median(checkTimes);
    state.counters["bare_ms"] = median(bareTimes);
    state.counters["ratio"] = median(ratios);
    state.counters["processes"] = static_cast<double>(processCount());
}

// One back end for all rounds: the second and later checks of a session.
void BM_HeadlessCheckWithoutLaunch(benchmark::State& state) {
    HeadlessCheckRounds(state, false, true);
}
BENCHMARK(BM_HeadlessCheckWithoutLaunch)->Unit(benchmark::kMillisecond)->Iterations(60)->Arg(200)->Arg(1000);

// A back end per round, as every `tambrix --check` starts: with the kind cache that earlier checks left...
void BM_ColdHeadlessCheckWithoutLaunch(benchmark::State& state) {
    HeadlessCheckRounds(state, true, true);
}
BENCHMARK(BM_ColdHeadlessCheckWithoutLaunch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Arg(200)
    ->Arg(1000);

// ... and without it, each check reading the header of every mapped file.
void BM_ColdHeadlessCheckWithoutKindCache(benchmark::State& state) {
    HeadlessCheckRounds(state, true, false);
}
BENCHMARK(BM_ColdHeadlessCheckWithoutKindCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Arg(200)
    ->Arg(1000);

} // namespace
