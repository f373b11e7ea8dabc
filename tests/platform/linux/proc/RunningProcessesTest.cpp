// The processes that "--pid NAME" selects, on a /proc look-alike whose processes were started the ways that
// real ones are: through a link to a versioned interpreter, under another argv[0], as a script, as a login
// shell, with a name longer than the kernel's comm name keeps, with a title written over its arguments.
#include "platform/linux/proc/RunningProcesses.h"

#include "support/FakeProcTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tambrix::platform::linuxos {
namespace {

using namespace std::string_literals;
using testing::FakeProcTree;

class SelectProcessesByName : public ::testing::Test {
protected:
    SelectProcessesByName() {
        const std::string maps = FakeProcTree::line(tree.addFile("libc.so.6"));
        auto process = [&](int pid, const std::string& exe, const std::string& cmdline,
                           const std::string& comm) {
            tree.setProcess(pid, exe.empty() ? std::string() : maps, exe);
            tree.setCommandLine(pid, cmdline);
            tree.setComm(pid, comm);
        };
        // /usr/bin/python3 is a link to python3.11: the link's name is argv[0] and the comm name.
        process(101, "/usr/bin/python3.11", "/usr/bin/python3\0-c\0import time\0"s, "python3");
        // Started as `exec -a worker python3`: argv[0] is another name, the comm name still python3.
        process(102, "/usr/bin/python3.11", "worker\0"s, "python3");
        // A script started by its own path: its interpreter runs it, the comm name is the script's.
        process(103, "/usr/bin/dash", "/bin/sh\0/opt/tools/nightly-report\0"s, "nightly-report");
        // A login shell: argv[0] begins with a dash.
        process(104, "/usr/bin/bash", "-bash\0"s, "bash");
        // A name of 19 bytes, of which the comm name keeps 15.
        process(105, "/usr/bin/gtk3-widget-factory", "gtk3-widget-factory\0"s, "gtk3-widget-fac");
        // A kernel thread: no executable, no arguments, empty maps.
        process(106, "", "", "kthreadd");
        // A title written over the arguments, without a zero byte: no argv[0] to go by.
        process(108, "/usr/sbin/sshd", "sshd: user@pts/0", "sshd");
        // A program whose executable was replaced since it started.
        process(107, "/usr/bin/old-tool (deleted)", "old-tool\0"s, "old-tool");
    }

    // The pids that the name selects; none when the selection refuses it.
    std::vector<int> selected(const std::string& name) const {
        std::vector<int> pids;
        try {
            for (const RunningProcess& process : SelectProcesses(tree.procRoot(), {name}))
                pids.push_back(process.pid);
        } catch (const ProcessError&) {
        }
        return pids;
    }

    FakeProcTree tree;
};

TEST_F(SelectProcessesByName, ANameMatchesTheExecutableTheStartingNameOrTheWholeCommName) {
    const struct {
        const char* name;
        std::vector<int> pids;
    } cases[] = {
        {"python3", {101, 102}},    // argv[0] of one, the comm name of both
        {"python3.11", {101, 102}}, // the executable's file name, as before
        {"worker", {102}},
        {"nightly-report", {103}}, // the comm name of a script
        {"dash", {103}},
        {"sh", {103}}, // the interpreter as the script's first line names it
        {"bash", {104}},
        {"-bash", {104}},
        {"gtk3-widget-factory", {105}},
        {"old-tool", {107}},
        {"sshd", {108}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selected(row.name), row.pids);
    }
}

TEST_F(SelectProcessesByName, ACutCommNameOrAKernelThreadsNameMatchesNothing) {
    for (const char* name : {"gtk3-widget-fac", "kthreadd", "import time", "opt", "0", "pts"}) {
        SCOPED_TRACE(name);
        try {
            SelectProcesses(tree.procRoot(), {name});
            ADD_FAILURE() << "selected a process";
        } catch (const ProcessError& error) {
            EXPECT_EQ(std::string(error.what()), "no process that can be read runs a program named "s + name);
        }
    }
}

TEST_F(SelectProcessesByName, EachProcessOnceWithItsExecutable) {
    const std::vector<RunningProcess> processes =
        SelectProcesses(tree.procRoot(), {"worker", "python3", "102"});
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].pid, 101);
    EXPECT_EQ(processes[1].pid, 102);
    EXPECT_EQ(processes[1].executable, "/usr/bin/python3.11");
}

} // namespace
} // namespace tambrix::platform::linuxos
