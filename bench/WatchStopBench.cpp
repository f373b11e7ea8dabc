// What a stop of the watch costs: a program that opens and closes a library 300 times (four stops at the
// loader's hook each) run to its end traced by the watch, and untraced, in the same rounds. "per_stop_us" is
// the difference of the medians over the number of stops the watch counted; "looks_kept" how many of its
// looks at the maps the watch kept (one that shows no new file is dropped). Needs python3 and libbz2.
#include "platform/linux/launch/ProgramLauncher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tambrix::platform::linuxos::LaunchOptions;
using tambrix::platform::linuxos::LaunchProgram;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_WatchStopAtTheLoadersHook(benchmark::State& state) {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        state.SkipWithError("needs /usr/bin/python3");
        return;
    }
    LaunchOptions options;
    options.arguments = {"-c", "import ctypes, _ctypes\n"
                               "for _ in range(300):\n"
                               "    _ctypes.dlclose(ctypes.CDLL('libbz2.so.1.0')._handle)\n"};
    std::vector<double> traced, untraced;
    std::uint64_t stops = 0;
    std::size_t looks = 0;
    for (auto _ : state) {
        for (const bool watch : {true, false}) {
            options.traceExit = watch;
            const auto start = Clock::now();
            auto started = LaunchProgram("/usr/bin/python3", options, {});
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (watch && started.exitWatch) {
                stops = started.exitWatch->breakpointStops();
                looks = started.exitWatch->captures().size();
            }
            (watch ? traced : untraced).push_back(took);
        }
    }
    state.counters["traced_ms"] = median(traced);
    state.counters["untraced_ms"] = median(untraced);
    state.counters["stops"] = static_cast<double>(stops);
    state.counters["looks_kept"] = static_cast<double>(looks);
    state.counters["per_stop_us"] =
        stops ? (median(traced) - median(untraced)) * 1000 / static_cast<double>(stops) : 0;
}
BENCHMARK(BM_WatchStopAtTheLoadersHook)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
