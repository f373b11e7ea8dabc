// The window: the time from starting `tambrix` (no arguments: the window on this machine) to the first paint
// of its main window, against a bare Qt Widgets window (empty, and with one line of text) of a program of
// its own, started and timed the same way in the same rounds; and the longest stretch without an event
// dispatch while the window checks a program on this machine.
//
// Both run on the display in DISPLAY (or WAYLAND_DISPLAY), and on Qt's offscreen platform without one.
// Where a window manager runs, the window is framed and mapped by it as on a desktop, which costs the
// programs time of its own; on a bare X server a window maps at once. scripts/bench-window runs them on an
// X server of their own either way:
//     scripts/bench-window build-rel --benchmark_filter=Start               (a bare Xvfb)
//     scripts/bench-window build-rel --wm openbox --benchmark_filter=Start  (Xvfb with openbox)
#include "platform/linux/LinuxServices.h"
#include "shell/MainWindow.h"
#include "support/TempDirectory.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pause after each timed program, before the next one starts.
constexpr auto kSettle = std::chrono::milliseconds(100);

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void chooseOffscreenWithoutDisplay() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The windows read and write TAMBRIX.INI: a settings directory of the benchmark's own, not the user's.
    static const tambrix::testing::TempDirectory settings;
    ::setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
}

struct StartTimes {
    Clock::duration firstPaint{}; // from the spawn to the first paint of the program's window
    Clock::duration end{};        // from the spawn to the program's end
};

// Starts the program (with one argument, or none) with the first-paint probe, waits for it to end and
// returns its times; the program ends at its first paint (FirstPaintProbe). Throws when it did not paint.
StartTimes timeStart(const char* program, const char* argument, bool preloadProbe) {
    static const tambrix::testing::TempDirectory scratch;
    const std::string paintFile = (scratch.path() / "first-paint").string();
    std::filesystem::remove(paintFile);
    std::vector<std::string> environment{"TAMBRIX_FIRST_PAINT_FILE=" + paintFile};
    if (preloadProbe)
        environment.push_back(std::string("LD_PRELOAD=") + TAMBRIX_FIRST_PAINT_PROBE);
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0 &&
            std::strncmp(*variable, "TAMBRIX_FIRST_PAINT", 19) != 0)
            environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> arguments{const_cast<char*>(program)};
    if (argument != nullptr)
        arguments.push_back(const_cast<char*>(argument));
    arguments.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, arguments.data(), envp.data()) != 0)
        throw std::runtime_error(std::string("cannot start ") + program);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto end = Clock::now();
    long long paintedAt = 0;
    if (!(std::ifstream(paintFile) >> paintedAt))
        throw std::runtime_error(std::string(program) + " ended without painting a window");
    // What a program leaves behind for a moment (its window's teardown in the X server, the window's
    // detached second instance) would otherwise slow down the start timed next.
    std::this_thread::sleep_for(kSettle);
    return {Clock::time_point(std::chrono::nanoseconds(paintedAt)) - start, end - start};
}

StartTimes tambrixStart() {
    return timeStart(TAMBRIX_CLI, nullptr, true);
}

StartTimes minimalStart(const char* argument) {
    return timeStart(TAMBRIX_MINIMAL_WINDOW, argument, false);
}

void add(StartTimes& sum, const StartTimes& one) {
    sum.firstPaint += one.firstPaint;
    sum.end += one.end;
}

void BM_WindowStartAgainstMinimalQtWindow(benchmark::State& state) {
    chooseOffscreenWithoutDisplay();
    StartTimes window, minimal, text;
    for (auto _ : state) {
        // Rotate the order, so that no side always runs with warmer caches.
        const auto round = state.iterations() % 3;
        if (round == 0)
            add(window, tambrixStart());
        add(minimal, minimalStart(nullptr));
        if (round == 1)
            add(window, tambrixStart());
        add(text, minimalStart("text"));
        if (round == 2)
            add(window, tambrixStart());
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["tambrix_ms"] = milliseconds(window.firstPaint) / rounds;
    state.counters["minimal_ms"] = milliseconds(minimal.firstPaint) / rounds;
    state.counters["text_ms"] = milliseconds(text.firstPaint) / rounds;
    state.counters["ratio"] = milliseconds(window.firstPaint) / milliseconds(minimal.firstPaint);
    state.counters["ratio_text"] = milliseconds(window.firstPaint) / milliseconds(text.firstPaint);
    // Up to the end of the process (teardown included), as a plain wall-clock timing of a start would see it.
    state.counters["ratio_to_end"] = milliseconds(window.end) / milliseconds(minimal.end);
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
    window.startUp();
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
        if (const int pid = services.startedProcess().pid; pid > 0) {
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

// The window's start-up launches its own executable once more with the argument SHELL, which here is this
// benchmark: that instance ends at once, as Tambrix's own does.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "SHELL") == 0)
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
