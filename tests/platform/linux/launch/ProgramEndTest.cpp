#include "platform/linux/launch/ProgramEnd.h"

#include "base/FileContent.h"
#include "platform/linux/launch/ProgramLauncher.h"
#include "support/ProcessGuard.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

using namespace std::chrono_literals;
using testing::ProcessGuard;

// Kills a whole session (as far as its process group reaches) at the end of a test, also when it fails.
struct SessionGuard {
    ~SessionGuard() {
        if (session > 0)
            ::kill(-session, SIGKILL);
    }
    int session = 0;
};

TEST(ProcessRuns, ARunningProcessRunsAnEndedOneDoesNot) {
    EXPECT_TRUE(ProcessRuns("/proc", ::getpid()));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped it is a zombie: it has ended all the same.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessRuns("/proc", child));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessRuns("/proc", child));
    EXPECT_FALSE(ProcessRuns("/nonexistent", ::getpid()));
}

TEST(EndProgramProcesses, EndsTheSessionAndWhatLeftItAndNothingElse) {
    const testing::TempDirectory directory;
    const std::string pids = (directory.path() / "pids").string();
    // A shell whose session holds a child that ignores SIGTERM and keeps starting new processes, and a
    // stopped child; a third child leaves the session. The shell notes their pids.
    const std::string program =
        directory.write("program", "#!/bin/sh\n"
                                   "sh -c 'trap \"\" TERM; while :; do sleep 1; done' & echo $! > '" +
                                       pids +
                                       ".part'\n"
                                       "sleep 30 & kill -STOP $!; echo $! >> '" +
                                       pids +
                                       ".part'\n"
                                       "setsid sleep 30 & echo $! >> '" +
                                       pids +
                                       ".part'\n"
                                       "mv '" +
                                       pids + ".part' '" + pids + "'\nwait\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    LaunchOptions options;
    options.traceExit = false;
    options.settle = 50ms;
    SessionGuard session{LaunchProgram(program, options, {}).pid};
    // Another program beside it, in a session of its own.
    options.arguments = {"30"};
    const ProcessGuard bystander(LaunchProgram("/bin/sleep", options, {}).pid);

    for (int wait = 0; wait < 500 && !std::filesystem::exists(pids); ++wait)
        std::this_thread::sleep_for(10ms);
    std::istringstream noted(ReadFileContent(pids).value_or(std::string()));
    int ignoring = 0, stopped = 0, left = 0;
    ASSERT_TRUE(noted >> ignoring >> stopped >> left);
    const ProcessGuard leftGuard(left);
    const ProcScanner scanner("/proc");
    // It has left once its setsid has run.
    for (int wait = 0; wait < 500 && ::getsid(left) == session.session; ++wait)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(::getsid(left), session.session);

    EndProgramProcesses(scanner, session.session, {left}, 200ms);
    for (const int pid : {session.session, ignoring, stopped, left}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(ProcessRuns("/proc", pid));
    }
    for (const int pid : scanner.sessionMembers(session.session))
        EXPECT_FALSE(ProcessRuns("/proc", pid)) << "a process made meanwhile: " << pid;
    EXPECT_TRUE(ProcessRuns("/proc", bystander.pid()));
}

} // namespace
} // namespace tambrix::platform::linuxos
