// The cost of content digests: a check of xclock on this machine with and without the SHA-256 of every
// module and the comparison with what its package shipped (MD5, in the same read), in the same rounds.
// Every round has a back end of its own, as every `tambrix --check` has: cold, the digest cache is removed
// before each round, so that every file is read (from the page cache: the files were mapped a moment
// before); warm, the cache that the earlier rounds wrote answers. The launch and settle of xclock are left
// out of the timing, as in HeadlessCheckBench. Needs a display (DISPLAY) and xclock (x11-apps).
#include "check/FillResultGrid.h"
#include "platform/linux/DigestCache.h"
#include "platform/linux/LinuxServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tambrix;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void endProgram(platform::SystemServices& services) {
    if (const int pid = services.startedProcess().pid; pid > 0) {
        ::kill(pid, SIGKILL);
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        struct stat info {};
        for (int wait = 0; wait < 1000 && ::stat(exe.c_str(), &info) == 0; ++wait)
            ::usleep(1000);
    }
}

// check_ms: the test for a running copy, both snapshots and the grid fill; digest_ms: the digests and the
// package comparison of every module of the result, as --format json adds them; ratio: the check with its
// digests over the check without them (medians of the rounds' figures).
void ContentDigestRounds(benchmark::State& state, bool cold) {
    const std::string program = "/usr/bin/xclock";
    if (!std::getenv("DISPLAY") || !std::filesystem::exists(program)) {
        state.SkipWithError("needs DISPLAY and /usr/bin/xclock");
        return;
    }
    std::vector<double> checks, digests, ratios;
    double modules = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            ::unlink((platform::linuxos::CacheDirectory({}) + '/' + platform::linuxos::DigestCacheFileName)
                         .c_str());
        auto services = std::make_unique<platform::linuxos::LinuxServices>();
        ModuleSurvey survey(*services, DateTimeFormats(services->intlSection()));
        services->versionData("/usr/lib/x86_64-linux-gnu/libc.so.6"); // loads the package index
        state.ResumeTiming();

        const auto checkStart = Clock::now();
        benchmark::DoNotOptimize(services->moduleHandleOf(program));
        survey.TakeBeforeSnapshot(program);
        const auto beforeEnd = Clock::now();
        state.PauseTiming();
        services->startProgram({program, platform::ShowCommand::Minimized, {}});
        state.ResumeTiming();
        const auto afterStart = Clock::now();
        survey.TakeAfterSnapshot(program);
        ResultGrid grid;
        FillResultGrid(survey, grid);
        const auto checkEnd = Clock::now();
        int changed = 0;
        for (const ModuleRecord& record : survey.resultList().records()) {
            benchmark::DoNotOptimize(services->fileDigest(record.Path));
            changed += services->differsFromPackage(record.Path);
        }
        benchmark::DoNotOptimize(changed);
        const auto digestEnd = Clock::now();

        state.PauseTiming();
        const double check = milliseconds((beforeEnd - checkStart) + (checkEnd - afterStart));
        const double digest = milliseconds(digestEnd - checkEnd);
        checks.push_back(check);
        digests.push_back(digest);
        ratios.push_back((check + digest) / check);
        modules = static_cast<double>(survey.resultList().records().size());
        bytes = 0;
        for (const ModuleRecord& record : survey.resultList().records())
            bytes += static_cast<double>(record.FileSize);
        endProgram(*services);
        services.reset(); // writes the digest cache, as the command does when it ends
        state.ResumeTiming();
    }
    state.counters["check_ms"] = median(checks);
    state.counters["digest_ms"] = median(digests);
    state.counters["ratio"] = median(ratios);
    state.counters["modules"] = modules;
    state.counters["MiB"] = bytes / (1 << 20);
}
void BM_ContentDigestsOfACheckCold(benchmark::State& state) {
    ContentDigestRounds(state, true);
}
BENCHMARK(BM_ContentDigestsOfACheckCold)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ContentDigestsOfACheckWarm(benchmark::State& state) {
    ContentDigestRounds(state, false);
}
BENCHMARK(BM_ContentDigestsOfACheckWarm)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
