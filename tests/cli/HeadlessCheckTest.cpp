/*
 * Runs the headless check of a program inside a simulated machine and compares the exit status and
 * the texts on both output streams with what a user should see. The simpler tests go through the
 * fixture, which writes the world to a file and passes its path to the command. The tests of
 * interrupts and exceptions build the simulated services themselves, so that a dispatch hook can
 * raise a signal or throw once the program has been launched. Settings are looked up in a
 * temporary folder, so a test that needs some must write them before it runs the check.
 */
#include "cli/HeadlessCheck.h"

#include "cli/ReportFile.h"
#include "platform/simulated/SimulatedServices.h"
#include "platform/simulated/WorldFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "survey/CheckValue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>

namespace tambrix::cli {
namespace {

// KERNEL and PROGMAN loaded; starting EDIT loads EDIT and uses KERNEL once more.
const char* const kWorld = R"({
  "intl": {"sShortDate": "dd.MM.yy", "sDate": ".", "sTime": ":", "iTime": "1", "iTLZero": "1"},
  "currentDirectory": "C:\\WINDOWS", "drives": ["C"], "directories": ["C:\\", "C:\\WINDOWS", "C:\\APPS"],
  "modules": [{"handle": 279, "name": "KERNEL", "usage": 31, "path": "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE"},
              {"handle": 855, "name": "PROGMAN", "usage": 1, "path": "C:\\WINDOWS\\PROGMAN.EXE"}],
  "tasks": [{"module": 855, "name": "PROGMAN"}],
  "files": [{"path": "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", "size": 75490, "stamp": 409606469},
            {"path": "C:\\APPS\\EDIT.EXE", "size": 40960, "stamp": 509694602}],
  "programs": [{"path": "C:\\APPS\\EDIT.EXE",
                "onStart": {"load": [{"handle": 1127, "name": "EDIT", "usage": 1, "path": "C:\\APPS\\EDIT.EXE"}],
                            "use": [{"handle": 279, "count": 1}], "tasks": [{"module": 1127, "name": "EDIT"}]}}]
})";

// What one run left behind: the exit status and the complete text of standard output and standard
// error, kept apart so that a test can demand that one of them stayed empty.
struct Result {
    int status;
    std::string out;
    std::string err;
};

class HeadlessCheckTest : public ::testing::Test {
protected:
    // Runs the command against a world given as text. The default empty input is at its end from
    // the start, which an extended search takes as Cancel, so a test that wants the search to go
    // on passes "\n". An unset compareWith means a plain check.
    Result check(const std::string& world, const std::string& path, bool extended = false,
                 const std::string& input = {}, const std::optional<std::string>& compareWith = {}) {
        CommandLine line;
        line.action = CommandLine::Action::Check;
        line.worldFile = directory.write("world.json", world);
        line.programPath = path;
        line.extendedSearch = extended;
        line.compareWith = compareWith;
        std::ostringstream out, err;
        std::istringstream in(input);
        const int status = RunHeadlessCheck(line, out, err, in);
        return {status, out.str(), err.str()};
    }
    // Takes effect for the next check, because the path lies below the folder that the two
    // environment variables of the fixture name.
    void settings(const std::string& text) { directory.write("config/tambrix/TAMBRIX.INI", text); }

    // Declared before the environment overrides because their initialisers use its path.
    // Destruction runs the other way round, so the variables are restored before the folder goes.
    testing::TempDirectory directory;
    // This machine's settings folder, where a simulated world's settings live too: on Linux under
    // $XDG_CONFIG_HOME, on Windows under %APPDATA% (whose folder names ignore letter case).
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (directory.path() / "config").string()};
    testing::ScopedEnvironment appData{"APPDATA", (directory.path() / "config").string()};
};

// Builds one expected row: cells parted by tabs, ended by CRLF. The tab is left out while the text
// is still empty, so the first cell must not be empty; later cells may be, and then two tabs meet.
std::string line(std::initializer_list<std::string> cells) {
    std::string text;
    for (const std::string& cell : cells)
        text += (text.empty() ? "" : "\t") + cell;
    return text + "\r\n";
}

// A stamp holds the date in its upper 16 bits and the time in its lower 16. 509694602 gives 7777
// and 21130: 7777 = 15*512 + 3*32 + 1 is year 1980+15, month 3, day 1, and 21130 = 10*2048 + 20*32
// + 10 is 10:20 and 10*2 seconds.
TEST_F(HeadlessCheckTest, PrintsTheClipboardTextOfTheGrid) {
    // 409606469 is 10.03.92 03:10:10 and 509694602 is 01.03.95 10:20:20; the check text reads back hours and
    // minutes only, and the two-digit year in the 1900s.
    const std::string header =
        line({"Name", "Productname", "Filename", "Fileversion", "Filesize", "Filedate", "Filetime", "Check"});
    const Result result = check(kWorld, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The check values are made from size, day number and seconds of the day written one after
    // another. For EDIT these are 40960, then 34759 (days from 30.12.1899 to 01.03.1995), then
    // 37200 = 10*3600 + 20*60; the stamp's 20 seconds are not in it. The started program's row
    // comes before KERNEL, and PROGMAN, whose usage the start leaves alone, has no row.
    EXPECT_EQ(result.out,
              header +
                  line({"EDIT", "", "C:\\APPS\\EDIT.EXE", "", "40960", "01.03.95", "10:20",
                        CheckValueText(CheckValue("4096034759"
                                                  "37200"))}) +
                  line({"KERNEL", "", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE", "", "75490", "10.03.92", "03:10",
                        CheckValueText(CheckValue("7549033673"
                                                  "11400"))}));
}

TEST_F(HeadlessCheckTest, HeaderLanguageComesFromTheSettings) {
    settings("[Init]\r\nLanguage=1\r\n");
    const Result result = check(kWorld, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(result.out.substr(0, result.out.find("\r\n")),
              "Name\tProduktname\tFilename\tFileversion\tFilegrösse\tFiledatum\tFilezeit\tCheck");

    // Reported as after a failed start-up, which never labels the header row.
    settings("[Init]\r\nLanguage=40000\r\n");
    const Result failed = check(kWorld, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(failed.err, "Bereichsüberschreitung.\n");
    // Searching backwards from position 0 can match only at the very start, so the output has to
    // begin with a header of empty cells, directly followed by the EDIT row. The check itself
    // still succeeds.
    EXPECT_EQ(failed.out.rfind("\t\t\t\t\t\t\t\r\nEDIT\t", 0), 0u);
}

TEST_F(HeadlessCheckTest, MessagesAndErrorsGoToStandardError) {
    const Result missing = check(kWorld, "C:\\APPS\\NONE.EXE");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Program 'C:\\APPS\\NONE.EXE' does not exist!\n");

    // With stamp 0 the month and the day are both 0, which is no date, so the check fails after
    // the program has been found. The 9 is the number of digits replaced.
    std::string badStamp = kWorld;
    badStamp.replace(badStamp.find("509694602"), 9, "0");
    const Result error = check(badStamp, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.out, "");
    EXPECT_EQ(error.err, "Ungültiges Argument für Datumskodierung.\n");

    // A world that cannot be loaded gives status 2, unlike the failed checks above with 1. Only
    // part of the message is compared, because the path before it depends on the temporary folder.
    const Result badWorld = check("{\"modules\": 5}", "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(badWorld.status, 2);
    EXPECT_NE(badWorld.err.find("world.json: modules: expected an array"), std::string::npos);
}

TEST_F(HeadlessCheckTest, ARunningCopyIsWaitedFor) {
    std::string world = kWorld;
    // The 12 characters replaced are the key, the colon, the space and the opening bracket, so the
    // running copy becomes the first module of the list. It goes away after 20 dispatches; the
    // check asks for its end once, waits, and then completes normally.
    world.replace(world.find("\"modules\": ["), 12,
                  R"("modules": [{"handle": 1127, "name": "EDIT", "usage": 1, "path": "C:\\APPS\\EDIT.EXE",
                                  "unloadAfterDispatches": 20},)");
    const Result result = check(world, "C:\\APPS\\EDIT.EXE");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Please end the running session of C:\\APPS\\EDIT.EXE\n");
    EXPECT_NE(result.out.find("\r\nEDIT\t"), std::string::npos);
}

TEST_F(HeadlessCheckTest, ExtendedSearchWaitsForALineAndEndOfInputCancels) {
    // One empty line is the OK answer to the prompt. The output of this run serves below as the
    // saved result.
    const Result ok = check(kWorld, "C:\\APPS\\EDIT.EXE", true, "\n");
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.err.find("Extended library search\nIn some cases"), std::string::npos);
    EXPECT_NE(ok.out.find("\r\nEDIT\t"), std::string::npos);

    // The end of input is the Cancel answer: the check ends without a result, and says so.
    const Result cancelled = check(kWorld, "C:\\APPS\\EDIT.EXE", true, "");
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_EQ(cancelled.out, "");
    EXPECT_NE(
        cancelled.err.find("[Enter: OK, end of input: Cancel]\n"
                           "tambrix: end of input at the extended-search prompt: the check is cancelled\n"),
        std::string::npos)
        << cancelled.err;

    // Compared with a saved result, it compares nothing.
    const std::string saved = directory.write("saved.tsv", ok.out);
    // A cancelled check ends with 2 instead of 1 when it was to compare, so the caller can tell
    // that no comparison took place.
    const Result uncompared = check(kWorld, "C:\\APPS\\EDIT.EXE", true, "", saved);
    EXPECT_EQ(uncompared.status, 2);
    EXPECT_EQ(uncompared.out, "");
}

// Raises SIGINT, as Ctrl+C does, once the first time `text` is written.
class InterruptOnWrite : public std::stringbuf {
protected:
    // The signal is raised before the text is stored, and raise returns only after a handler that
    // catches it has run, so the interrupt is already known when the first write completes. The
    // flag is set only if raising succeeded.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (!m_raised)
            m_raised = ::raise(SIGINT) == 0;
        return std::stringbuf::xsputn(text, count);
    }

private:
    bool m_raised = false;
};

TEST_F(HeadlessCheckTest, AnInterruptedCheckPrintsNothingWritesNoReportAndComparesNothing) {
    // The interrupt is raised as SIGINT and a report is asked for: a build with the PDF report is one whose
    // Ctrl+C is that signal (the Windows build's is a console event, tested with its back end).
    if (!ReportFilesWritten())
        GTEST_SKIP() << "this build writes no report";
    // Made by an undisturbed run of the same world, so in the compared case only the interrupt
    // keeps the comparison from going ahead.
    const std::string saved = directory.write("saved.tsv", check(kWorld, "C:\\APPS\\EDIT.EXE").out);
    const std::string report = (directory.path() / "edit.pdf").string();
    const struct {
        const char* name;
        bool duringPrinting; // else in the second snapshot
        bool compare;
    } cases[] = {
        {"second snapshot", false, false},
        {"second snapshot, compared", false, true},
        {"while the result is printed", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        line.action = CommandLine::Action::Check;
        line.programPath = "C:\\APPS\\EDIT.EXE";
        line.reportFile = report;
        if (c.compare)
            line.compareWith = saved;
        // The services are built here and not by the command, because the hook has to be set
        // before the check starts.
        platform::simulated::SimulatedServices services(
            platform::simulated::LoadWorldFile(directory.write("world.json", kWorld)));
        // After the start come six dispatches, then one for each module of the second snapshot.
        int afterStart = 0;
        services.setOnDispatch([&](int) {
            // Dispatches count only once a program was launched, and not at all in the printing
            // case. The eighth is 6 + 2, the second module of three (KERNEL, PROGMAN, EDIT), so a
            // snapshot that ignored the signal would go on to a ninth. Testing for equality raises
            // the signal once.
            if (!c.duringPrinting && !services.launches().empty() && ++afterStart == 6 + 2)
                ::raise(SIGINT);
        });
        InterruptOnWrite interrupting;
        std::stringbuf plain;
        std::ostream out(c.duringPrinting ? static_cast<std::streambuf*>(&interrupting) : &plain);
        std::ostringstream err;
        std::istringstream in;
        ResultPrinter printer(line, err);
        // 130 is 128 plus the number of SIGINT, 2.
        EXPECT_EQ(RunHeadlessCheck(line, printer, services, out, err, in), 130) << err.str();
        // The snapshot stopped at the interrupt, before its third module.
        EXPECT_EQ(afterStart, c.duringPrinting ? 0 : 6 + 2);
        EXPECT_EQ(plain.str(), "");
        EXPECT_EQ(err.str(), "");
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// An exception that nothing expects (memory that runs out, a thread that cannot be made) ends the check with
// one line and status 1 (2 when comparing), never with an abort.
TEST_F(HeadlessCheckTest, AnUnexpectedExceptionIsOneLineAndStatusOne) {
    const std::string saved = directory.write("saved.tsv", check(kWorld, "C:\\APPS\\EDIT.EXE").out);
    // The same failure gives 1 for a plain check and 2 for a comparison. The last case puts an
    // escape character into the exception's text, which must appear as the four visible characters
    // \x1b and not reach the terminal raw.
    const struct {
        const char* name;
        std::function<void()> fail;
        bool compare;
        int status;
        std::string message;
    } cases[] = {
        {"memory", [] { throw std::bad_alloc(); }, false, 1, "tambrix: not enough memory\n"},
        {"memory, compared", [] { throw std::bad_alloc(); }, true, 2, "tambrix: not enough memory\n"},
        {"a thread", [] { throw std::system_error(EAGAIN, std::generic_category(), "thread\x1b"); }, false, 1,
         "tambrix: stopped by an unexpected error: thread\\x1b: Resource temporarily unavailable\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        line.action = CommandLine::Action::Check;
        line.programPath = "C:\\APPS\\EDIT.EXE";
        if (c.compare)
            line.compareWith = saved;
        platform::simulated::SimulatedServices services(
            platform::simulated::LoadWorldFile(directory.write("world.json", kWorld)));
        // Dispatches before the launch pass undisturbed, so the exception comes out of the check's
        // own message handling while the program is already started.
        services.setOnDispatch([&](int) {
            if (!services.launches().empty())
                c.fail();
        });
        std::ostringstream out, err;
        std::istringstream in;
        ResultPrinter printer(line, err);
        EXPECT_EQ(RunHeadlessCheck(line, printer, services, out, err, in), c.status);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(out.str(), "");
    }
}

// The simulated machine, with a started program that is a process of this desktop and runs until it is
// ended: what the end of a check does with it shows.
class RunningProgramServices final : public platform::SystemServices {
public:
    // Keeps only a reference, so the simulated services must outlive this object.
    explicit RunningProgramServices(platform::simulated::SimulatedServices& inner) : m_inner(inner) {}
    TextEncoding textEncoding() const override { return m_inner.textEncoding(); }
    platform::PathRules pathRules() const override { return m_inner.pathRules(); }
    std::unique_ptr<platform::ModuleWalk> walkModules() override { return m_inner.walkModules(); }
    std::unique_ptr<platform::TaskWalk> walkTasks() override { return m_inner.walkTasks(); }
    std::uint16_t moduleHandleOf(const std::string& path) override { return m_inner.moduleHandleOf(path); }
    int moduleUsage(std::uint16_t handle) override { return m_inner.moduleUsage(handle); }
    platform::StartedProcess startProgram(const platform::StartRequest& request) override {
        // The inner services must see the start too: their launches() is what arms the failing
        // hook, and their modules change with it. The process they return is dropped in favour of
        // the one made up here.
        m_inner.startProgram(request);
        m_started = true;
        return startedProcess();
    }
    // Process 0, not running, before the start; 4242 and running after it; still 4242 but no
    // longer running once the end was asked for.
    platform::StartedProcess startedProcess() override {
        return {m_started ? 4242 : 0, m_started && ends == 0};
    }
    // Only counts, so that a test can see whether the end was requested exactly once or not at
    // all.
    void endStartedProgram() override { ++ends; }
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

    int ends = 0; // calls of endStartedProgram

protected:
    // Passes each dispatch on to the inner services, where the test's hook sits. An exception
    // thrown there travels through both objects into the check.
    void onDispatch() override { m_inner.dispatchMessages(); }

private:
    platform::simulated::SimulatedServices& m_inner;
    bool m_started = false;
};

// However the check ends, also by an exception that is no std::exception and leaves the command, --end
// ends the started program, and without it the program is named; the console's pump is taken away.
TEST_F(HeadlessCheckTest, AnyExceptionStillEndsOrNamesTheProgram) {
    struct Unforeseen {};
    const std::string left = "tambrix: left C:\\APPS\\EDIT.EXE running as process 4242\n";
    // Where both lines are expected, the error comes first and the program left running second. An
    // Unforeseen gets no line of its own, as it leaves the command, yet the program must still be
    // ended or named.
    const struct {
        const char* name;
        std::function<void()> fail;
        bool end;
        std::string message;
    } cases[] = {
        {"memory, --end", [] { throw std::bad_alloc(); }, true, "tambrix: not enough memory\n"},
        {"memory", [] { throw std::bad_alloc(); }, false, "tambrix: not enough memory\n" + left},
        {"unforeseen, --end", [] { throw Unforeseen(); }, true, ""},
        {"unforeseen", [] { throw Unforeseen(); }, false, left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        line.action = CommandLine::Action::Check;
        line.programPath = "C:\\APPS\\EDIT.EXE";
        line.endProgram = c.end;
        platform::simulated::SimulatedServices world(
            platform::simulated::LoadWorldFile(directory.write("world.json", kWorld)));
        RunningProgramServices services(world);
        world.setOnDispatch([&](int) {
            if (!world.launches().empty())
                c.fail();
        });
        std::ostringstream out, err;
        std::istringstream in;
        ResultPrinter printer(line, err);
        // The status is compared only when the call returns, as it does for bad_alloc. Catching
        // Unforeseen here lets the checks below run for that case as well.
        try {
            EXPECT_EQ(RunHeadlessCheck(line, printer, services, out, err, in), 1);
        } catch (const Unforeseen&) {
        }
        EXPECT_EQ(services.ends, c.end ? 1 : 0);
        EXPECT_EQ(err.str(), c.message);
        // The hook has to go first: the launch is still on record, so it would throw again at the
        // next dispatch, this time outside the try block.
        world.setOnDispatch(nullptr);
        services.dispatchMessages(); // reaches no pump: the console view is gone
    }
}

TEST_F(HeadlessCheckTest, ExampleWorldsCheckEachOfTheirPrograms) {
    const struct {
        // The row text starts with the line end before it and stops after the tab, so it matches a
        // whole first cell and not the same name inside a path or a longer name.
        const char* world;
        const char* program;
        const char* ownRow;
    } cases[] = {
        {"win31.json", "C:\\WINDOWS\\WRITE.EXE", "\r\nWRITE\t"},
        {"win31.json", "C:\\WINDOWS\\NOTEPAD.EXE", "\r\nNOTEPAD\t"},
        {"win31.json", "C:\\APPS\\EDIT.EXE", "\r\nEDIT\t"},
        {"win31.json", "C:\\APPS\\CALC.EXE", "\r\nCALC\t"},
        {"running-copy.json", "C:\\APPS\\EDIT.EXE", "\r\nEDIT\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        CommandLine command;
        command.action = CommandLine::Action::Check;
        command.worldFile = std::string(TAMBRIX_SOURCE_DIR) + "/examples/" + c.world;
        command.programPath = c.program;
        std::ostringstream out, err;
        std::istringstream in;
        // The message adds the world because EDIT.EXE is checked in two of them and the trace
        // names only the program. The empty input does no harm, since no extended search is asked
        // for.
        EXPECT_EQ(RunHeadlessCheck(command, out, err, in), 0)
            << c.world << " " << c.program << ": " << err.str();
        EXPECT_NE(out.str().find(c.ownRow), std::string::npos);
    }
}

} // namespace
} // namespace tambrix::cli
