// The whole headless check on this machine against a bare read of every /proc/*/maps, in the same run.
// The launch of the program and its settle time are left out of the timing (the program is started while
// the clock is paused); the package index is loaded before the timing starts.
#include "check/CheckRun.h"
#include "check/FillResultGrid.h"
#include "survey/platform/linux/LinuxServices.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tambrix;

void readEveryMaps() {
    DIR* proc = ::opendir("/proc");
    char buffer[65536];
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/maps";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }
    ::closedir(proc);
}

void BM_BareMapsReadOnce(benchmark::State& state) {
    for (auto _ : state)
        readEveryMaps();
}
BENCHMARK(BM_BareMapsReadOnce)->Unit(benchmark::kMillisecond);

// Before snapshot, (untimed) start of the program, after snapshot with version data, grid fill.
void BM_HeadlessCheckWithoutLaunch(benchmark::State& state) {
    const std::string program = "/usr/bin/yes";
    platform::linuxos::LinuxServices services;
    ModuleSurvey survey(services, DateTimeFormats(services.intlSection()));
    services.versionData("/usr/lib/x86_64-linux-gnu/libc.so.6"); // loads the package index
    for (auto _ : state) {
        survey.TakeBeforeSnapshot(program);
        state.PauseTiming();
        services.startProgram(program, platform::ShowCommand::Minimized);
        state.ResumeTiming();
        survey.TakeAfterSnapshot(program);
        ResultGrid grid;
        FillResultGrid(survey, grid);
        benchmark::DoNotOptimize(grid.rowCount());
        state.PauseTiming();
        if (services.lastStartedPid() > 0)
            ::kill(services.lastStartedPid(), SIGKILL);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeadlessCheckWithoutLaunch)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
