#include "check/CheckRun.h"

#include "base/RunTimeError.h"
#include "check/FillResultGrid.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/FakeView.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using platform::ShowCommand;
using platform::simulated::SimulatedServices;

class CheckRunTest : public ::testing::Test {
protected:
    // With the view as message pump, each dispatch round of the services reaches its onDispatch
    // hook. The tests that cancel depend on this.
    CheckRunTest() {
        services.setMessagePump(&view);
        view.path = "C:\\APPS\\EDIT.EXE";
    }
    std::vector<std::string> gridNames() const {
        std::vector<std::string> out;
        // Row 0 is the header. cell() takes the column first, then the row.
        for (int row = 1; row < grid.rowCount(); ++row)
            out.push_back(grid.cell(0, row));
        return out;
    }
    using States = std::vector<RunState>;

    // The order of these members matters, since they are built from top to bottom. The survey
    // needs the services, also for the formats read from them, and the run refers to the survey,
    // the grid and the view.
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    ModuleSurvey survey{services, DateTimeFormats(services.intlSection())};
    ResultGrid grid;
    testing::FakeView view;
    CheckRun run{survey, grid, view};
};

TEST_F(CheckRunTest, AWholeRunFillsTheGridAndEnablesPrintAndCopy) {
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"EDIT", "EDITSPL", "GDI"}));
    EXPECT_EQ(view.states, (States{RunState::Starting, RunState::Running, RunState::Idle}));
    EXPECT_TRUE(view.finishedOnce);
    EXPECT_FALSE(run.cancelRequested());
    ASSERT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(services.launches()[0].show, ShowCommand::Minimized);
    EXPECT_EQ(services.currentDirectory(), "C:\\APPS");
    // One round per module in each snapshot, and six between the start and the second snapshot.
    EXPECT_EQ(services.dispatchRounds(), 3 + 6 + 5);
}

// One request carries what the start needs: the path as the view holds it, the show command of the switch
// (normal only for the extended search), and the view's arguments in the back end's encoding.
TEST_F(CheckRunTest, TheStartRequestCarriesPathShowAndArguments) {
    view.arguments = {"-x", "caf\xC3\xA9"};
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    ASSERT_EQ(services.launches().size(), 1u);
    EXPECT_EQ(services.launches()[0].path, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(services.launches()[0].show, ShowCommand::Minimized);
    EXPECT_EQ(services.launches()[0].arguments, (std::vector<std::string>{"-x", "caf\xE9"}));
    // A start on the simulated machine is no process of this desktop.
    EXPECT_EQ(services.startedProcess(), platform::StartedProcess{});
}

// A directory and an empty path count as missing too. The run ends before it reaches Running, so
// nothing is launched and finishedOnce stays false.
TEST_F(CheckRunTest, AMissingProgramIsReportedInTheCurrentLanguage) {
    const struct {
        const char* path;
        Language language;
        const char* text;
        const char* caption;
    } cases[] = {
        {"C:\\APPS\\NONE.EXE", Language::English, "Program 'C:\\APPS\\NONE.EXE' does not exist!",
         "Wrong Programname"},
        {"", Language::English, "Program '' does not exist!", "Wrong Programname"},
        {"C:\\APPS", Language::German, "Programm 'C:\\APPS' existiert nicht!", "Falscher Programmname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.language == Language::German ? ", German" : ", English"));
        // All cases share one fixture, so what the case before left in the view has to go first.
        view.messages.clear();
        view.path = c.path;
        view.lang = c.language;
        view.states.clear();
        EXPECT_EQ(run.click(), RunOutcome::ProgramMissing);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].text, c.text);
        EXPECT_EQ(view.messages[0].caption, c.caption);
        EXPECT_EQ(view.messages[0].icon, MessageIcon::Stop);
        EXPECT_EQ(view.states, (States{RunState::Starting, RunState::Idle}));
        EXPECT_FALSE(view.finishedOnce);
    }
    EXPECT_TRUE(services.launches().empty());
}

// The program is already loaded when the run begins. The wait comes before the first snapshot, so
// the old copy is not in it and EDIT still shows up as new.
TEST_F(CheckRunTest, WaitsForARunningCopyToLeaveMemory) {
    services.world().modules.push_back({0x0467, "EDIT", 1, "C:\\APPS\\EDIT.EXE", 10});
    services.world().tasks.push_back({0x0467, "EDIT"});
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    // The message appears once, although the wait goes on for several lots of four rounds.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, "Please end the running session of C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(view.messages[0].caption, "End running session");
    EXPECT_EQ(view.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"EDIT", "EDITSPL", "GDI"})); // its executable is new
    EXPECT_EQ(services.dispatchRounds(), 12 + 3 + 6 + 5); // rounds of four until the copy is gone
    EXPECT_EQ(view.states, (States{RunState::Starting, RunState::Running, RunState::WaitingForRunningCopy,
                                   RunState::Running, RunState::Idle}));
}

TEST_F(CheckRunTest, CancellingTheWaitReturnsToIdleWithoutSnapshots) {
    services.world().modules.push_back({0x0467, "EDIT", 1, "C:\\APPS\\EDIT.EXE", {}});
    view.onDispatch = [&](int count) {
        if (count == 9)
            run.click(); // the click arrives while the run dispatches
    };
    EXPECT_EQ(run.click(), RunOutcome::WaitCancelled);
    EXPECT_EQ(view.states, (States{RunState::Starting, RunState::Running, RunState::WaitingForRunningCopy,
                                   RunState::Cancelling, RunState::Idle}));
    EXPECT_FALSE(run.cancelRequested());
    EXPECT_EQ(services.dispatchRounds(), 12);
    EXPECT_EQ(survey.beforeList().size(), 0u);
    EXPECT_FALSE(view.finishedOnce);
}

TEST_F(CheckRunTest, ACancelInTheFirstSnapshotSkipsStartAndGridButEnablesPrint) {
    grid.setCell(0, 0, "Name");
    view.onDispatch = [&](int count) {
        if (count == 1)
            run.click();
    };
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_TRUE(services.launches().empty());
    EXPECT_EQ(grid.rowCount(), 2); // header and one empty row, untouched
    EXPECT_EQ(view.states,
              (States{RunState::Starting, RunState::Running, RunState::Cancelling, RunState::Idle}));
    EXPECT_TRUE(view.finishedOnce);
    EXPECT_FALSE(run.cancelRequested());
}

TEST_F(CheckRunTest, ExtendedSearchStartsNormallyAndWaitsForTheAnswer) {
    view.extended = true;
    // A cancel click during the six rounds before the prompt is overridden by an OK answer.
    view.onDispatch = [&](int count) {
        // The first snapshot takes three rounds, so round 5 is the second of the six that follow
        // the start.
        if (count == 5)
            run.click();
    };
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_EQ(services.launches()[0].show, ShowCommand::Normal);
    EXPECT_EQ(view.prompts, (std::vector<std::string>{"Extended library search"}));
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"EDIT", "EDITSPL", "GDI"}));
    // The prompt comes after the cancel and goes back to it; its OK still takes the second snapshot.
    EXPECT_EQ(view.states, (States{RunState::Starting, RunState::Running, RunState::Cancelling,
                                   RunState::Prompting, RunState::Cancelling, RunState::Idle}));
}

TEST_F(CheckRunTest, ACancelledPromptRefillsTheGridWithThePreviousResult) {
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    const std::string editCheck = grid.cell(7, 1);
    grid.setCell(7, 1, "");
    view.extended = true;
    view.promptAnswer = false;
    services.world().programs.clear(); // a second start would load nothing
    std::erase_if(services.world().modules, [](const testing::WorldModule& m) { return m.handle == 0x0467; });
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"EDIT", "EDITSPL", "GDI"}));
    EXPECT_EQ(grid.cell(7, 1), editCheck); // computed anew
    EXPECT_FALSE(run.cancelRequested());
}

// Whether a click starts or cancels depends on the run's state, not on the text the window shows.
// Round 2 lies within the first snapshot, so the program is never started.
TEST_F(CheckRunTest, AClickDuringARunIsACancelRequestAlsoAfterALanguageSwitch) {
    view.onDispatch = [&](int count) {
        if (count == 2) {
            view.lang = Language::German; // the switch relabels the window, not the run's state
            EXPECT_EQ(run.click(), RunOutcome::CancelRequested);
        }
    };
    EXPECT_EQ(run.click(), RunOutcome::Finished);
    EXPECT_TRUE(services.launches().empty()); // the first snapshot was cancelled
    EXPECT_EQ(view.state, RunState::Idle);
}

TEST_F(CheckRunTest, DirectoryChangeBeforeTheStart) {
    const struct {
        std::string path;
        std::string filePath;
        std::string directoryAfter;
        std::string error;
    } cases[] = {
        {"C:\\EDIT.EXE", "C:\\EDIT.EXE", "C:\\WINDOWS", ""}, // the drive only: its directory stays
        {"EDIT.EXE", "C:\\WINDOWS\\EDIT.EXE", "C:\\WINDOWS", ""},
        {"\\EDIT.EXE", "C:\\EDIT.EXE", "C:\\WINDOWS", ""},
        {"C:\\GAMES\\EDIT.EXE", "C:\\GAMES\\EDIT.EXE", "", "Ungültiger Dateiname"},
        {"D:\\EDIT.EXE", "D:\\EDIT.EXE", "", "Ungültiges Laufwerk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SimulatedServices s{testing::smallWorld(), "/nonexistent"};
        s.world().files.push_back(
            {c.filePath, 10, testing::stamp(1995, 3, 1, 10, 20), false, false, false, {}});
        ModuleSurvey sv{s, DateTimeFormats(s.intlSection())};
        ResultGrid g;
        testing::FakeView v;
        v.path = c.path;
        s.setMessagePump(&v);
        CheckRun r{sv, g, v};
        if (c.error.empty()) {
            EXPECT_EQ(r.click(), RunOutcome::Finished);
            EXPECT_EQ(s.currentDirectory(), c.directoryAfter);
            continue;
        }
        try {
            r.click();
            ADD_FAILURE() << c.path;
        } catch (const InOutError& error) {
            EXPECT_EQ(error.text(), c.error) << c.path;
        }
        // The error leaves the state as the run left it: a later click acts as a cancel click.
        EXPECT_EQ(v.state, RunState::Running);
        EXPECT_TRUE(s.launches().empty());
        EXPECT_EQ(r.click(), RunOutcome::CancelRequested);
        EXPECT_EQ(v.state, RunState::Idle);
        EXPECT_TRUE(r.cancelRequested());
    }
}

// A stamp of 0 has no month and no day, so decoding it raises an EncodeError. It shows only in the
// second snapshot because EDITSPL is loaded by the started program. The error leaves click()
// before the grid is filled, while the entries gathered so far stay in the result list.
TEST_F(CheckRunTest, AnErrorInTheSecondSnapshotKeepsPrintAndCopyAsTheyWere) {
    for (auto& file : services.world().files)
        if (file.path == "C:\\APPS\\EDITSPL.DLL")
            file.stamp = 0;
    EXPECT_THROW(run.click(), EncodeError);
    EXPECT_EQ(view.state, RunState::Running);
    EXPECT_FALSE(view.finishedOnce);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(survey.resultList().size(), 2u); // GDI and EDIT were gathered before EDITSPL
}

} // namespace
} // namespace tambrix
