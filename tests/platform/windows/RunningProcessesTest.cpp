/*
 * Checks how processes are chosen by id or name and how a survey reports them. Selection runs on a
 * fixed process list and a fixture reader, so ids, names and refusals are known in advance. The
 * last test surveys the test's own process through the real system and walks the modules and tasks
 * of the services it gets back.
 */
#include "platform/windows/RunningProcesses.h"

#include "platform/ThisMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

using namespace tambrix::platform;
using namespace tambrix::platform::windows;
using ::testing::HasSubstr;

namespace {

const std::vector<ProcessName> kListed = {
    {4, "System"}, {120, "Notepad.EXE"}, {130, "notepad.exe"}, {140, "protected.exe"}, {150, "calc.exe"}};

// Every process but 140 can be read; 140 is refused as another user's would be.
std::optional<ProcessModules> readFixture(std::uint32_t pid, DWORD* error) {
    // Both ids fail with a refusal code, which a caller may leave out by passing null.
    if (pid == 140 || pid == 4) {
        if (error)
            *error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    // The path is built from the id, not from the listed name: calc.exe, id 150, runs
    // C:\Windows\150.exe. A match on notepad therefore has to come from the list.
    const std::string exe = "C:\\Windows\\" + std::to_string(pid) + ".exe";
    return ProcessModules{pid, exe, {exe}};
}

std::vector<int> pidsOf(const std::vector<std::string>& wanted) {
    std::vector<int> pids;
    for (const RunningProcess& process : SelectProcesses(kListed, wanted, readFixture))
        pids.push_back(process.pid);
    return pids;
}

std::string errorOf(const std::vector<std::string>& wanted) {
    try {
        SelectProcesses(kListed, wanted, readFixture);
    } catch (const ProcessError& error) {
        return error.what();
    }
    return "(none)";
}

} // namespace

TEST(WindowsSelectProcesses, IdsAndNamesWithOrWithoutExtensionLetterCaseAside) {
    struct Row {
        std::vector<std::string> wanted;
        std::vector<int> pids;
    };
    const Row rows[] = {
        {{"150"}, {150}},
        {{"NOTEPAD"}, {120, 130}},
        {{"notepad.exe", "120"}, {120, 130}}, // each once, by ascending id
        {{"calc.exe", "calc"}, {150}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.wanted));
        EXPECT_EQ(pidsOf(row.wanted), row.pids);
    }
    EXPECT_EQ(SelectProcesses(kListed, {"150"}, readFixture).front().executable, "C:\\Windows\\150.exe");
}

TEST(WindowsSelectProcesses, ErrorsNameTheProcessAndTheReason) {
    EXPECT_EQ(errorOf({"999"}), "no process with id 999");
    EXPECT_THAT(errorOf({"140"}), HasSubstr("cannot read the modules of process 140: "));
    // The text after the colon is checked only for being there.
    EXPECT_GT(errorOf({"140"}).size(), std::string("cannot read the modules of process 140: ").size());
    // protected.exe is listed, but by name an unreadable process counts as no match, while by id
    // it is an error of its own. The next check shows that a part of a name does not match.
    EXPECT_EQ(errorOf({"protected"}), "no process that can be read runs a program named protected");
    EXPECT_EQ(errorOf({"note"}), "no process that can be read runs a program named note");
    // One name without a match fails the whole call, although calc is found.
    EXPECT_EQ(errorOf({"calc", "nothing.exe"}),
              "no process that can be read runs a program named nothing.exe");
}

TEST(WindowsSelectProcesses, ThisProcessIsSurveyedAlone) {
    const std::uint32_t self = ::GetCurrentProcessId();
    ProcessSurvey survey = SurveyRunningProcesses({std::to_string(self)}, "");
    ASSERT_EQ(survey.processes.size(), 1u);
    EXPECT_EQ(survey.processes[0].pid, static_cast<int>(self));
    EXPECT_THAT(survey.processes[0].executable, HasSubstr("tambrix_windows_tests"));

    const auto modules = survey.services->walkModules();
    ModuleEntry module;
    bool sawSelf = false;
    int count = 0;
    while (modules->next(module)) {
        ++count;
        sawSelf = sawSelf || module.path == survey.processes[0].executable;
        EXPECT_EQ(module.usage, 1) << module.path; // only this process is looked at
    }
    EXPECT_TRUE(sawSelf);
    EXPECT_GT(count, 1);
    TaskEntry task;
    // The surveyed process counts as the program itself, whose executable is not listed as a task.
    EXPECT_FALSE(survey.services->walkTasks()->next(task));
}
