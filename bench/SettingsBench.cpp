// Start-up's reading of TAMBRIX.INI (with its immediate write of the language) and the close handler's
// writing, on a settings file as a user's machine holds it, in a temporary directory of this machine.
// "unchanged": the window closes as it opened, so nothing needs writing; "moved": the window was moved,
// so closing replaces the file (written, flushed to the disk, renamed).
#include "platform/linux/AtomicProfileStore.h"
#include "support/TempDirectory.h"
#include "window/FakeStartupWindow.h"
#include "window/StartupShutdown.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tambrix;

const char* const UsersFile = "; settings of Tambrix\r\n"
                              "[Init]\r\nProgramm=/usr/bin/gedit\r\nLanguage=2\r\nWaitForAnswer=0\r\n\r\n"
                              "[Window]\r\nHeight=448\r\nWidth=643\r\nTop=0\r\nLeft=0\r\n\r\n"
                              "[Table]\r\nName=78\r\nProductname=120\r\nFilename=87\r\nFileversion=81\r\n"
                              "Filesize=64\r\nFiledate=60\r\nFiletime=48\r\nChecksum=52\r\n";

void startAndClose(benchmark::State& state, bool moved) {
    testing::TempDirectory profile;
    profile.write("TAMBRIX.INI", UsersFile);
    platform::linuxos::AtomicProfileStore store;
    int round = 0;
    for (auto _ : state) {
        testing::FakeStartupWindow window;
        {
            app::SettingsFile settings(store, profile.path().string());
            window::ReadStartSettings(window, settings);
        }
        if (moved)
            window.frame.left = ++round % 2;
        app::SettingsFile settings(store, profile.path().string());
        window::WriteCloseSettings(window, settings);
    }
}

void BM_SettingsStartAndCloseUnchanged(benchmark::State& state) {
    startAndClose(state, false);
}
void BM_SettingsStartAndCloseMoved(benchmark::State& state) {
    startAndClose(state, true);
}

BENCHMARK(BM_SettingsStartAndCloseUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsStartAndCloseMoved)->Unit(benchmark::kMillisecond);

} // namespace
