// The window: the time from starting the program to its first painted main window, against a bare Qt
// Widgets window (empty, and with one line of text) started the same way in the same rounds; and the longest
// stretch without an event dispatch while the window checks a program on this machine.
//
// Both run on the display in DISPLAY (or WAYLAND_DISPLAY), and on Qt's offscreen platform without one.
#include "shell/MainWindow.h"
#include "survey/platform/linux/LinuxServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void chooseOffscreenWithoutDisplay() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Starts the probe in the mode and waits for it to end; the time from the spawn to its end.
Clock::duration runProbe(const char* mode) {
    char* const arguments[] = {const_cast<char*>(TAMBRIX_WINDOW_PROBE), const_cast<char*>(mode), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, TAMBRIX_WINDOW_PROBE, nullptr, nullptr, arguments, environ) != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Clock::now() - start;
}

void BM_WindowStartAgainstMinimalQtWindow(benchmark::State& state) {
    chooseOffscreenWithoutDisplay();
    Clock::duration window{}, minimal{}, text{};
    for (auto _ : state) {
        // Rotate the order, so that no side always runs with warmer caches.
        const auto round = state.iterations() % 3;
        window += round == 0 ? runProbe("tambrix") : Clock::duration{};
        minimal += runProbe("minimal");
        window += round == 1 ? runProbe("tambrix") : Clock::duration{};
        text += runProbe("text");
        window += round == 2 ? runProbe("tambrix") : Clock::duration{};
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["tambrix_ms"] = milliseconds(window) / rounds;
    state.counters["minimal_ms"] = milliseconds(minimal) / rounds;
    state.counters["text_ms"] = milliseconds(text) / rounds;
    state.counters["ratio"] = milliseconds(window) / milliseconds(minimal);
    state.counters["ratio_text"] = milliseconds(window) / milliseconds(text);
}
BENCHMARK(BM_WindowStartAgainstMinimalQtWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// One whole check of the idle program through the Start button, on this machine; the longest time
// between two dispatches of the event loop, over all rounds, and the dispatches per check.
void BM_WindowCheckLongestDispatchGap(benchmark::State& state) {
    chooseOffscreenWithoutDisplay();
    int argc = 1;
    char name[] = "tambrix_bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    tambrix::platform::linuxos::LinuxServices services;
    services.versionData("/usr/lib/x86_64-linux-gnu/libc.so.6"); // loads the package index
    tambrix::shell::MainWindow window(services);
    window.FormCreate();
    window.show();
    QApplication::processEvents();
    window.findChild<QLineEdit*>("Text1")->setText(TAMBRIX_BENCH_IDLE);

    Clock::duration longest{};
    long dispatches = 0;
    Clock::time_point last;
    window.setDispatchObserver([&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        ++dispatches;
    });
    for (auto _ : state) {
        last = Clock::now(); // the click itself is the first dispatch
        window.findChild<QPushButton*>("StartButton")->click();
        longest = std::max(longest, Clock::now() - last);
        state.PauseTiming();
        if (const int pid = services.lastStartedPid(); pid > 0) {
            ::kill(pid, SIGKILL);
            const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
            struct stat info {};
            for (int wait = 0; wait < 1000 && ::stat(exe.c_str(), &info) == 0; ++wait)
                ::usleep(1000);
        }
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = milliseconds(longest);
    state.counters["dispatches"] = static_cast<double>(dispatches) / static_cast<double>(state.iterations());
    state.counters["rows"] = window.grid().rowCount();
}
BENCHMARK(BM_WindowCheckLongestDispatchGap)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
