#include "survey/ModuleSurvey.h"

#include "base/RunTimeError.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using platform::simulated::SimulatedServices;

std::vector<std::string> names(const std::vector<ModuleRecord>& records) {
    std::vector<std::string> out;
    for (const ModuleRecord& record : records)
        out.push_back(record.Name);
    return out;
}

class ModuleSurveyTest : public ::testing::Test {
protected:
    // Before snapshot, start of EDIT, after snapshot.
    void checkEdit() {
        survey.TakeBeforeSnapshot(kEdit);
        services.startProgram({kEdit, platform::ShowCommand::Minimized, {}});
        survey.TakeAfterSnapshot(kEdit);
    }
    testing::WorldFile& file(const std::string& path) {
        for (auto& entry : services.world().files)
            if (entry.path == path)
                return entry;
        throw std::logic_error("no file " + path);
    }

    const std::string kEdit = "C:\\APPS\\EDIT.EXE";
    SimulatedServices services{testing::smallWorld(), "/nonexistent"};
    ModuleSurvey survey{services, DateTimeFormats(services.intlSection())};
};

TEST_F(ModuleSurveyTest, KeepsNewModulesAndGrownUsageWithTheirFacts) {
    checkEdit();
    // KERNEL was loaded and not used more; GDI's usage grew; EDIT and EDITSPL are new; PROGMAN is
    // another program's executable.
    EXPECT_EQ(names(survey.beforeList().records()), (std::vector<std::string>{"KERNEL", "GDI"}));
    const auto& results = survey.resultList().records();
    ASSERT_EQ(names(results), (std::vector<std::string>{"GDI", "EDIT", "EDITSPL"}));
    const ModuleRecord& edit = results[1];
    EXPECT_EQ(edit.Path, kEdit);
    EXPECT_EQ(edit.FileVersion, "1.2");
    EXPECT_EQ(edit.ProductName, "Sample Edit");
    EXPECT_EQ(edit.ProductVersion, "1.2.0");
    EXPECT_EQ(edit.FileSize, 40960);
    EXPECT_EQ(edit.FileDate, "01.03.95");
    EXPECT_EQ(edit.FileTime, "10:20");
    EXPECT_EQ(results[0].Usage, 21);
}

TEST_F(ModuleSurveyTest, OtherProgramsAndMisnamedExecutablesAreNoCandidates) {
    services.world().tasks.push_back({0x0117, "KRNL386"}); // a task whose module name differs from EDIT
    EXPECT_FALSE(survey.IsCandidateModule(kEdit, 0x0357)); // PROGMAN's executable
    EXPECT_FALSE(survey.IsCandidateModule(kEdit, 0x0117));
    EXPECT_TRUE(survey.IsCandidateModule(kEdit, 0x0237)); // a library: no task's executable
    services.world().tasks.push_back({0x0999, "edit"});
    EXPECT_TRUE(survey.IsCandidateModule("c:\\apps\\edit.exe", 0x0999)); // upper-cased on both sides
    EXPECT_TRUE(survey.IsCandidateModule("EDIT.EXE", 0x0999));           // a bare file name keeps its name
    EXPECT_FALSE(survey.IsCandidateModule("C:\\APPS\\", 0x0999));

    // A program whose module name is not its file name is dropped like any other program's executable.
    services.world().programs[0].tasks = {{0x0467, "EDITOR"}};
    checkEdit();
    EXPECT_EQ(names(survey.resultList().records()), (std::vector<std::string>{"GDI", "EDITSPL"}));
}

TEST_F(ModuleSurveyTest, BeforeListMatchesNamesInOtherLetterCase) {
    services.world().programs[0].load.push_back({0x0500, "gdi", 20, "C:\\WINDOWS\\SYSTEM\\GDI.EXE", {}});
    services.world().programs[0].use.clear();
    checkEdit();
    // "gdi" with usage 20 matches GDI's record (usage 20) and is not listed.
    EXPECT_EQ(names(survey.resultList().records()), (std::vector<std::string>{"EDIT", "EDITSPL"}));
}

TEST_F(ModuleSurveyTest, MissingAndHiddenFilesShowNoFacts) {
    file("C:\\APPS\\EDITSPL.DLL").hidden = true;
    services.world().files.erase(services.world().files.begin() + 3); // EDIT.EXE is gone
    checkEdit();
    const auto& results = survey.resultList().records();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].FileSize, 0);
    EXPECT_EQ(results[1].FileDate, "???");
    EXPECT_EQ(results[1].FileVersion, "");
    EXPECT_EQ(results[2].FileSize, 0);
    EXPECT_EQ(results[2].FileTime, "???");
    EXPECT_EQ(results[2].FileVersion, "1.2"); // the hidden file still gives its versions
}

TEST_F(ModuleSurveyTest, FileFailuresEndTheSnapshotKeepingEarlierRecords) {
    const struct {
        const char* what;
        std::function<void(testing::WorldFile&)> damage;
        std::string error;
    } cases[] = {
        {"date 0", [](testing::WorldFile& f) { f.stamp = 0x00000000; },
         "Ungültiges Argument für Datumskodierung"},
        {"minute 60", [](testing::WorldFile& f) { f.stamp = (f.stamp & 0xFFFF0000u) | (60u << 5); },
         "Ungültiges Argument für Zeitkodierung"},
        {"unreadable", [](testing::WorldFile& f) { f.unreadable = true; }, "Dateizugriff verweigert"},
        {"size above 32 bits signed", [](testing::WorldFile& f) { f.size = 0x80000000u; },
         "Bereichsüberschreitung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedServices fresh{testing::smallWorld(), "/nonexistent"};
        for (auto& entry : fresh.world().files)
            if (entry.path == "C:\\APPS\\EDIT.EXE")
                c.damage(entry);
        ModuleSurvey s{fresh, DateTimeFormats(fresh.intlSection())};
        s.TakeBeforeSnapshot(kEdit);
        fresh.startProgram({kEdit, platform::ShowCommand::Minimized, {}});
        try {
            s.TakeAfterSnapshot(kEdit);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.text(), c.error);
        }
        EXPECT_EQ(names(s.resultList().records()), (std::vector<std::string>{"GDI"})) << c.what;
    }
}

TEST_F(ModuleSurveyTest, UsageAbove32767RaisesTheRangeError) {
    services.world().modules[1].usage = 40000;
    EXPECT_THROW(survey.TakeBeforeSnapshot(kEdit), RangeError);
    EXPECT_EQ(survey.beforeList().size(), 1u);
}

TEST_F(ModuleSurveyTest, AbortEndsTheWalkAfterTheCurrentModule) {
    int rounds = 0;
    CancelToken cancel;
    services.setOnDispatch([&](int round) {
        rounds = round;
        if (round == 1)
            cancel.request();
    });
    survey.TakeBeforeSnapshot(kEdit, cancel);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(survey.beforeList().size(), 1u);

    // An after snapshot that is cancelled keeps what it had gathered.
    cancel.clear();
    services.startProgram({kEdit, platform::ShowCommand::Minimized, {}});
    services.setOnDispatch([&](int) {
        if (survey.resultList().size() == 2)
            cancel.request();
    });
    survey.TakeAfterSnapshot(kEdit, cancel);
    EXPECT_EQ(names(survey.resultList().records()), (std::vector<std::string>{"GDI", "EDIT"}));
}

TEST_F(ModuleSurveyTest, TimesFollowTheTwelveHourClock) {
    SimulatedServices twelve{testing::smallWorld(), "/nonexistent"};
    twelve.world().intl = {{"iTime", "0"}};
    for (auto& entry : twelve.world().files)
        entry.stamp = testing::stamp(1995, 3, 1, 0, 5);
    ModuleSurvey s{twelve, DateTimeFormats(twelve.intlSection())};
    s.TakeBeforeSnapshot(kEdit);
    twelve.startProgram({kEdit, platform::ShowCommand::Minimized, {}});
    s.TakeAfterSnapshot(kEdit);
    EXPECT_EQ(s.resultList().records()[1].FileTime, "12:05 am");
    EXPECT_EQ(s.resultList().records()[1].FileDate, "3/1/95");
}

// The services of a simulated machine with the task question answered by walking the task table, as the
// base class does: what the survey's answers are compared with.
class WalkingServices final : public platform::SystemServices {
public:
    explicit WalkingServices(SimulatedServices& inner) : m_inner(inner) {}
    TextEncoding textEncoding() const override { return m_inner.textEncoding(); }
    platform::PathRules pathRules() const override { return m_inner.pathRules(); }
    std::unique_ptr<platform::ModuleWalk> walkModules() override { return m_inner.walkModules(); }
    std::unique_ptr<platform::TaskWalk> walkTasks() override { return m_inner.walkTasks(); }
    std::uint16_t moduleHandleOf(const std::string& path) override { return m_inner.moduleHandleOf(path); }
    int moduleUsage(std::uint16_t handle) override { return m_inner.moduleUsage(handle); }
    platform::StartedProcess startProgram(const platform::StartRequest& request) override {
        return m_inner.startProgram(request);
    }
    bool fileExists(const std::string& path) override { return m_inner.fileExists(path); }
    std::unique_ptr<platform::OpenedFile> openForReading(const std::string& path) override {
        return m_inner.openForReading(path);
    }
    std::vector<std::uint8_t> versionData(const std::string& path) override {
        return m_inner.versionData(path);
    }
    platform::IntlSection intlSection() override { return m_inner.intlSection(); }
    CalendarDate today() override { return m_inner.today(); }
    char currentDrive() override { return m_inner.currentDrive(); }
    void selectDrive(char letter) override { m_inner.selectDrive(letter); }
    void changeDirectory(const std::string& path) override { m_inner.changeDirectory(path); }
    std::string profileDirectory() override { return m_inner.profileDirectory(); }

protected:
    void onDispatch() override { m_inner.dispatchMessages(); }

private:
    SimulatedServices& m_inner;
};

// A dispatch between two modules can end a task: the module after it that shares the ended task's handle is
// then no running program's executable any more. The indexed answer follows the table as the walk does.
TEST(ModuleSurveyTasks, ATaskEndedBetweenTwoModulesCountsAsTheWalkSeesIt) {
    testing::World world;
    world.modules = {{5, "OTHER", 1, "C:\\OTHER.EXE", 1},    {6, "LIB", 1, "C:\\LIB.DLL", {}},
                     {5, "SHARED", 1, "C:\\SHARED.DLL", {}}, {7, "RUNNING", 1, "C:\\RUNNING.EXE", 4},
                     {7, "LATER", 1, "C:\\LATER.DLL", {}},   {9, "EDIT", 1, "C:\\APPS\\EDIT.EXE", {}}};
    world.tasks = {{5, "OTHER"}, {7, "RUNNING"}, {9, "EDIT"}};
    world.programs = {{"C:\\APPS\\EDIT.EXE", {{7, "LATER", 2, "C:\\LATER.DLL", {}}}, {}, {}}};
    const std::string program = "C:\\APPS\\EDIT.EXE";

    SimulatedServices indexed(world, "/nonexistent");
    ModuleSurvey fast(indexed, DateTimeFormats{});
    SimulatedServices inner(world, "/nonexistent");
    WalkingServices walking(inner);
    ModuleSurvey slow(walking, DateTimeFormats{});
    for (ModuleSurvey* survey : {&fast, &slow}) {
        survey->TakeBeforeSnapshot(program);
        survey->services().startProgram({program, platform::ShowCommand::Minimized, {}});
        survey->TakeAfterSnapshot(program);
    }
    // OTHER is seen while its task runs and leaves at the first dispatch; SHARED, after it, is a library
    // then. RUNNING is seen at round 3 and leaves at round 4, before LATER.
    EXPECT_EQ(names(fast.beforeList().records()),
              (std::vector<std::string>{"LIB", "SHARED", "LATER", "EDIT"}));
    EXPECT_EQ(names(fast.beforeList().records()), names(slow.beforeList().records()));
    EXPECT_EQ(names(fast.resultList().records()), (std::vector<std::string>{"LATER"}));
    EXPECT_EQ(names(fast.resultList().records()), names(slow.resultList().records()));
}

} // namespace
} // namespace tambrix
