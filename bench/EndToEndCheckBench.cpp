// End to end: `tambrix --check /usr/bin/xclock` against what a shell user would do without it, a batched
// `ldd` of the program, one `dpkg -S` for every library it names and one `dpkg-query` for their versions
// (which sees only the libraries linked at build time, not those loaded at run time). Both run as whole
// commands in the same rounds, alternately; the xclock that each check starts is ended after it. Needs a
// display (DISPLAY) and xclock (x11-apps). "ratio" is the median check time over the median pipeline time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double runCommand(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_CheckXclockAgainstLddAndDpkg(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !std::filesystem::exists("/usr/bin/xclock")) {
        state.SkipWithError("needs DISPLAY and /usr/bin/xclock");
        return;
    }
    // --end ends the xclock that this check started, and no other.
    const std::string check = std::string(TAMBRIX_CLI) + " --check /usr/bin/xclock --end >/dev/null 2>&1";
    const std::string pipeline = "libs=$(ldd /usr/bin/xclock | awk '$3 ~ /^\\// {print $3}'); "
                                 "pkgs=$(dpkg -S $libs /usr/bin/xclock 2>/dev/null | cut -d: -f1 | sort -u); "
                                 "dpkg-query -W $pkgs >/dev/null 2>&1";
    std::vector<double> checks, pipelines;
    for (auto _ : state) {
        const double took = runCommand(check);
        const double piped = runCommand(pipeline);
        if (took < 0 || piped < 0) {
            state.SkipWithError("a command failed");
            return;
        }
        checks.push_back(took);
        pipelines.push_back(piped);
    }
    state.counters["check_ms"] = median(checks);
    state.counters["pipeline_ms"] = median(pipelines);
    state.counters["ratio"] = median(checks) / median(pipelines);
}
BENCHMARK(BM_CheckXclockAgainstLddAndDpkg)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
