/*
 * Checks that SIGTERM and SIGHUP end the window in good order and leave its settings in the INI
 * file. Two tests run the window in the test process, where a TerminationSignals object turns the
 * signal into a call of endOnSignal(), and raise it in the middle of a check or under an open
 * prompt. The last test starts the real binary, signals it from outside and looks at its exit
 * status and the file it leaves.
 */
#include "shell/TerminationSignals.h"
#include "shell/WindowFixture.h"

#include "base/FileContent.h"
#include "support/ScopedEnvironment.h"
#include "support/TestWorld.h"

#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tambrix::testing {
namespace {

using namespace std::chrono_literals;

// The window's settings file after SIGTERM or SIGHUP.
class TerminationSignalsTest : public WindowFixture {
protected:
    TerminationSignalsTest() : WindowFixture(smallWorld()) {}
    void SetUp() override { start(); }

    // A file that cannot be read gives an empty string, so the searches below fail as ordinary
    // expectations.
    std::string settingsFile() const {
        return ReadFileContent(profile.path() / "profile" / "TAMBRIX.INI").value_or(std::string());
    }
    // The waiting runs the event loop, so a close that is still queued when check() returns can
    // take place here.
    bool closes() const {
        return QTest::qWaitFor([&] { return !window->isVisible(); }, 10000);
    }
};

TEST_F(TerminationSignalsTest, DuringACheckTheCheckIsCancelledAndThenTheWindowClosesWithItsSettingsSaved) {
    const shell::TerminationSignals termination([this] { window->endOnSignal(); });
    // The first dispatch round falls into the first snapshot, before the program is launched, so
    // launches() must stay empty.
    services.setOnDispatch([](int round) {
        if (round == 1)
            ::raise(SIGTERM);
    });
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(services.launches().empty()) << "cancelled in the first snapshot";
    EXPECT_TRUE(answerer.seen.empty()) << "no refusal to close";
    EXPECT_TRUE(closes());
    EXPECT_NE(settingsFile().find("Programm=C:\\APPS\\EDIT.EXE"), std::string::npos) << settingsFile();
    EXPECT_NE(settingsFile().find("[Window]"), std::string::npos);
}

TEST_F(TerminationSignalsTest, AtTheExtendedSearchPromptThePromptIsCancelledAndTheWindowCloses) {
    window->onExtendedSearchClicked();
    const shell::TerminationSignals termination([this] { window->endOnSignal(); });
    // Nobody answers the prompt: the signal comes while it waits.
    answerer.paused = true;
    bool raised = false;
    // check() does not return while the prompt is open, so a timer served by the prompt's own
    // event loop has to raise the signal.
    QTimer poke;
    poke.setInterval(2);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!raised && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            raised = ::raise(SIGTERM) == 0;
    });
    poke.start();
    check("C:\\APPS\\EDIT.EXE");
    EXPECT_TRUE(raised);
    // The prompt comes after the launch: the program has been started once, but the rows of a
    // second snapshot are missing.
    EXPECT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(window->gridModel().rowCount(), 1) << "no second snapshot";
    EXPECT_TRUE(closes());
    EXPECT_NE(settingsFile().find("WaitForAnswer=1"), std::string::npos) << settingsFile();
}

// The real program, as a session's end sends it SIGTERM or a closed terminal SIGHUP.
TEST(TerminationSignals, EndTheWindowWithStatusZeroAndItsSettingsSaved) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDirectory config;
        // The child gets this variable through environ, which keeps its settings inside the
        // temporary directory.
        const ScopedEnvironment home("XDG_CONFIG_HOME", config.path().string());
        const std::filesystem::path settings = config.path() / "tambrix" / "TAMBRIX.INI";
        std::string binary = TAMBRIX_BINARY, worldOption = "--world",
                    world = std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json";
        char* argv[] = {binary.data(), worldOption.data(), world.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, TAMBRIX_BINARY, nullptr, nullptr, argv, environ), 0);
        // Start-up writes the language at once, in the window's creation handler.
        bool started = false;
        int status = -1;
        // 3000 rounds of 10 ms give the program about 30 seconds to start.
        for (int i = 0; i < 3000 && !started; ++i) {
            started = std::filesystem::exists(settings);
            if (!started)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(started);
        ::kill(pid, signal);
        bool ended = false;
        // WNOHANG makes waitpid return 0 while the program still runs, so one that ignores the
        // signal cannot hang the test.
        for (int i = 0; i < 3000 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(10ms);
        }
        // Kill and reap before the assertion below, which leaves the function and would otherwise
        // leave the process behind.
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended);
        // WIFEXITED is false for a process killed by the signal's default action, so this also
        // proves that the signal was handled.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_NE(ReadFileContent(settings).value_or(std::string()).find("[Window]"), std::string::npos)
            << ReadFileContent(settings).value_or(std::string());
    }
}

} // namespace
} // namespace tambrix::testing
