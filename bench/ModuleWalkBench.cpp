// The module walk against its floor: reading every /proc/PID/maps once is what any walk must do; the walk
// (parsing, identities, handles, names, the task walk) should cost little on top of it.

#include "BareMapsRead.h"
#include "platform/linux/proc/ModuleTable.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using tambrix::platform::linuxos::ModuleTable;
using tambrix::platform::linuxos::ProcScanner;

// Opens and reads every /proc/PID/maps once and does nothing with the text.
void BM_BareMapsRead(benchmark::State& state) {
    std::vector<char> buffer(64 * 1024);
    long files = 0;
    for (auto _ : state) {
        files = tambrix::bench::ReadEveryMaps(buffer);
        if (files < 0) {
            state.SkipWithError("/proc cannot be listed");
            return;
        }
    }
    state.counters["maps"] = static_cast<double>(files);
}
BENCHMARK(BM_BareMapsRead)->Unit(benchmark::kMicrosecond);

// A refresh of a table kept across iterations (so every file is already classified), then both walks.
void BM_ModuleWalk(benchmark::State& state) {
    ModuleTable table{ProcScanner()};
    table.refresh();
    for (auto _ : state) {
        table.refresh();
        std::size_t sum = 0;
        for (const auto& module : table.modules())
            sum += module.handle + module.usage + module.name.size() + module.path.size();
        for (const auto& task : table.tasks())
            sum += task.module + task.moduleName.size();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["modules"] = static_cast<double>(table.modules().size());
    state.counters["tasks"] = static_cast<double>(table.tasks().size());
}
BENCHMARK(BM_ModuleWalk)->Unit(benchmark::kMicrosecond);

} // namespace
