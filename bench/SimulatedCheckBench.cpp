// The whole headless check of a simulated machine, parsing of the world file included, for worlds of
// growing size: the time should grow linearly with the modules. A second measurement runs the real command
// in a child process and reports its peak memory against the size of the world file.
#include "SyntheticWorld.h"
#include "cli/HeadlessCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace tambrix;

std::string writeWorld(int modules, int tasks) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tambrix-bench-world-" + std::to_string(modules) + "-" +
                               std::to_string(tasks) + "-" + std::to_string(::getpid()) + ".json"))
                                 .string();
    std::ofstream(path, std::ios::binary) << bench::SyntheticWorld(modules, tasks);
    return path;
}

void BM_SimulatedHeadlessCheck(benchmark::State& state) {
    const int modules = static_cast<int>(state.range(0));
    const int tasks = static_cast<int>(state.range(1));
    const std::string world = writeWorld(modules, tasks);
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Check;
    line.worldFile = world;
    line.programPath = "C:\\APPS\\PROG.EXE";
    std::size_t rows = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        std::istringstream in;
        if (cli::RunHeadlessCheck(line, out, err, in) != 0)
            state.SkipWithError(err.str().c_str());
        const std::string text = out.str();
        rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    state.counters["rows"] = static_cast<double>(rows);
    std::filesystem::remove(world);
}
BENCHMARK(BM_SimulatedHeadlessCheck)
    ->Args({1000, 1000})
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond);

// Peak resident memory of `tambrix --world FILE --check PROG.EXE` in a child process, against the file size.
void BM_SimulatedCheckPeakMemory(benchmark::State& state) {
    const std::string world = writeWorld(static_cast<int>(state.range(0)), 1000);
    const double worldBytes = static_cast<double>(std::filesystem::file_size(world));
    double peakBytes = 0;
    for (auto _ : state) {
        std::string program = TAMBRIX_CLI, worldOption = "--world", checkOption = "--check",
                    target = "C:\\APPS\\PROG.EXE";
        std::string worldPath = world;
        char* argv[] = {program.data(),     worldOption.data(), worldPath.data(),
                        checkOption.data(), target.data(),      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start tambrix");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the check failed");
        peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    }
    state.counters["world_MB"] = worldBytes / 1e6;
    state.counters["peak_rss_MB"] = peakBytes / 1e6;
    state.counters["rss_per_world_byte"] = peakBytes / worldBytes;
    std::filesystem::remove(world);
}
BENCHMARK(BM_SimulatedCheckPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
