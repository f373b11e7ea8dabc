/*
 * Starts real fixture programs through ProgramRun and checks what it reports: why the wait for the
 * start was over, which processes and modules it saw, what arguments and show command arrived, and
 * how a program is ended or let go. Most tests construct a run, call settle() and then read
 * processes(), whose first entry is the started program. Named events steer the waiting fixture,
 * marker files tell that it has done a step, and ProcessWatch looks at a process through a handle
 * of its own, independent of the run under test.
 */
#include "platform/windows/launch/ProgramRun.h"

#include "platform/windows/WideText.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <windows.h>

namespace tambrix::platform::windows {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDirectory;

// The build names its files by the build machine's paths; under Wine the root of those is drive Z:.
std::string windowsPath(std::string path) {
    // A path without a leading slash is taken to be a Windows path already. Otherwise
    // "/build/quick.exe" becomes "Z:\build\quick.exe".
    if (path.empty() || path.front() != '/')
        return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// The build passes these paths in as macros. kLinked is a library that is loaded together with
// kQuick; kLate is one that kWaiter loads once its event is set.
const std::string kQuick = windowsPath(TAMBRIX_FIXTURE_QUICK);
const std::string kEcho = windowsPath(TAMBRIX_FIXTURE_ECHO);
const std::string kSpawner = windowsPath(TAMBRIX_FIXTURE_SPAWNER);
const std::string kWaiter = windowsPath(TAMBRIX_FIXTURE_WAITER);
const std::string kLinked = windowsPath(TAMBRIX_FIXTURE_LINKED);
const std::string kLate = windowsPath(TAMBRIX_FIXTURE_LATE);

std::string lower(std::string text) {
    // The unsigned char parameter keeps bytes from 0x80 up out of the negative range, for which
    // tolower is not defined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Levels the letter case and nothing else: a short and a long name of the same file count as two
// paths.
bool samePath(const std::string& a, const std::string& b) {
    return lower(a) == lower(b);
}

bool listsPath(const std::vector<std::string>& modules, const std::string& path) {
    return std::any_of(modules.begin(), modules.end(),
                       [&](const std::string& m) { return samePath(m, path); });
}

// A module of the system, named by its file name alone.
bool listsFileNamed(const std::vector<std::string>& modules, const std::string& name) {
    // The backslash put before the name keeps "mykernel32.dll" from passing as "kernel32.dll". The
    // name has to be given in small letters, since the path alone is lowered.
    return std::any_of(modules.begin(), modules.end(), [&](const std::string& m) {
        const std::string path = lower(m);
        return path.size() > name.size() && path.ends_with("\\" + name);
    });
}

// True as soon as `done` holds, within twenty seconds.
template <typename Condition> bool eventually(Condition done) {
    // 2000 pauses of 10 ms make the twenty seconds; the time that the condition itself takes comes
    // on top.
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    // One more look after the last pause, so that a condition that came true during it still
    // counts.
    return done();
}

// A manual-reset event of the test's own, by a name that no other test run uses.
class NamedEvent {
public:
    NamedEvent() : NamedEvent(uniqueName()) {}
    // TRUE makes the event manual-reset, FALSE leaves it unsignalled at first. CreateEventW opens
    // an event of that name if there is one already, so test and program may come to it in either
    // order and still share it.
    explicit NamedEvent(std::string name)
        : m_name(std::move(name)), m_event(::CreateEventW(nullptr, TRUE, FALSE, Widen(m_name).c_str())) {}
    ~NamedEvent() { ::CloseHandle(m_event); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    const std::string& name() const { return m_name; }
    // The event stays signalled from here on, so a program that begins to wait later gets through
    // as well.
    void set() { ::SetEvent(m_event); }

private:
    static std::string uniqueName() {
        // The random number sets apart events made within one process, the process id those of
        // test programs that run side by side.
        std::random_device random;
        return "tambrix-test-" + std::to_string(random()) + "-" + std::to_string(::GetCurrentProcessId());
    }

    // Has to stay before m_event: members are initialised in the order of their declaration, and
    // the event is created from this name.
    std::string m_name;
    HANDLE m_event = nullptr;
};

// A process, found by its id, to watch it and end it by other means than a ProgramRun.
class ProcessWatch {
public:
    // Asks for just the rights used below: waiting, reading the exit code and terminating. While
    // the handle is open it keeps referring to this process, even after the process has ended,
    // whereas a bare id could be given to another one. A failed opening leaves null, which
    // opened() reports.
    explicit ProcessWatch(std::uint32_t pid)
        : m_process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                  pid)) {}
    ~ProcessWatch() {
        if (m_process)
            ::CloseHandle(m_process);
    }
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;
    bool opened() const { return m_process != nullptr; }
    // A process handle becomes signalled when the process ends. A wait of zero milliseconds
    // therefore only asks: a timeout means that it still runs.
    bool running() const { return m_process && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // To be read after the process has ended; for one still running the system gives STILL_ACTIVE
    // (259) as the code.
    DWORD exitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        return code;
    }
    // TerminateProcess returns before the process is gone, so the wait of up to ten seconds lets
    // running() tell the truth directly after this call.
    void terminate() {
        ::TerminateProcess(m_process, 9);
        ::WaitForSingleObject(m_process, 10000);
    }

private:
    HANDLE m_process;
};

// Whether programs can make windows on this desktop: a Wine prefix without a display cannot, unless its
// graphics driver is the null driver (HKCU\Software\Wine\Drivers, Graphics=null).
bool desktopMakesWindows() {
    // One pixel large and without WS_VISIBLE, so the trial window does not appear on the screen.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return false;
    ::DestroyWindow(window);
    return true;
}
constexpr const char* kNoWindows =
    "no windows on this desktop (a Wine prefix needs a display or Graphics=null)";

// Process 0 is the started program itself. An index beyond the list gives no modules, so a polling
// test simply sees "not yet" until the process turns up.
std::vector<std::string> modulesOf(const ProgramRun& run, std::size_t process = 0) {
    const std::vector<ProcessModules> all = run.processes();
    return process < all.size() ? all[process].modules : std::vector<std::string>{};
}

TEST(ProgramRun, ProgramThatEndsAtOnceSettlesByExitWithEveryModuleItLoaded) {
    ProgramRun run(kQuick, {}, {}, ShowCommand::Minimized);
    // The handle is taken before settle(), because the exit code is read after the program has
    // ended.
    const ProcessWatch process(run.pid());

    // An empty function is allowed here: the wait then has nothing to dispatch.
    EXPECT_EQ(run.settle({}), SettledBy::Exit);
    EXPECT_FALSE(run.running());
    // The exception it throws and catches was left to it.
    EXPECT_EQ(process.exitCode(), 0u);
    const std::vector<ProcessModules> processes = run.processes();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, run.pid());
    EXPECT_TRUE(samePath(processes[0].executable, kQuick)) << processes[0].executable;
    ASSERT_FALSE(processes[0].modules.empty());
    // The executable leads its own module list, in the same spelling as the executable field.
    EXPECT_EQ(processes[0].modules.front(), processes[0].executable);
    EXPECT_TRUE(listsPath(processes[0].modules, kLinked));
    EXPECT_TRUE(listsFileNamed(processes[0].modules, "kernel32.dll"));
    EXPECT_TRUE(listsFileNamed(processes[0].modules, "ntdll.dll"));
    // A path with this prefix would not compare equal to the ordinary path of the same file.
    for (const std::string& module : processes[0].modules)
        EXPECT_FALSE(module.starts_with("\\\\?\\")) << module;
}

TEST(ProgramRun, SystemProgramListsWhatItLoaded) {
    // where.exe looks for the file named in its argument and then ends by itself, so the run
    // settles by exit.
    const std::string where = "C:\\windows\\system32\\where.exe";
    ProgramRun run(where, {"notepad.exe"}, {}, ShowCommand::Minimized);

    EXPECT_EQ(run.settle({}), SettledBy::Exit);
    const std::vector<ProcessModules> processes = run.processes();
    ASSERT_EQ(processes.size(), 1u);
    // Wine runs its own programs from its library folder in their place.
    EXPECT_TRUE(listsFileNamed({processes[0].executable}, "where.exe")) << processes[0].executable;
    EXPECT_TRUE(listsFileNamed(processes[0].modules, "kernel32.dll"));
    EXPECT_TRUE(listsFileNamed(processes[0].modules, "ntdll.dll"));
}

TEST(ProgramRun, WaitingProgramSettlesAndShowsWhatItLoadsLater) {
    // The two ways in which a program that goes on running settles: one with a window by becoming
    // idle, one without by a stretch of quiet.
    const struct {
        const char* mode;
        SettledBy settledBy;
    } cases[] = {{"window", SettledBy::Idle}, {"quiet", SettledBy::QuietTime}};
    bool skipped = false;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mode);
        // Leaves out this row only. GTEST_SKIP returns from the test function, so it has to wait
        // until the other row has run.
        if (row.settledBy == SettledBy::Idle && !desktopMakesWindows()) {
            skipped = true;
            continue;
        }
        // Directory and event are declared before the run, so the run is destroyed first and the
        // program does not outlast what it works with.
        TempDirectory directory;
        NamedEvent load;
        const std::string marker = (directory.path() / "loaded").string();
        ProgramRun run(kWaiter, {load.name(), marker, row.mode}, {}, ShowCommand::Normal);
        int dispatched = 0;

        EXPECT_EQ(run.settle([&] { ++dispatched; }), row.settledBy);
        // The caller's function has to be called during the wait, or a window that waits for a
        // start would freeze.
        EXPECT_GT(dispatched, 0);
        EXPECT_TRUE(run.running());
        EXPECT_FALSE(listsPath(modulesOf(run), kLate));

        load.set();
        // Modules are still recorded after settle() has returned; the list grows when the program
        // loads kLate on the signal.
        EXPECT_TRUE(eventually([&] { return listsPath(modulesOf(run), kLate); }));
        if (row.settledBy == SettledBy::QuietTime) {
            // This temporary closes its handle at the end of the statement, so the signal lasts
            // only while the program holds the event too.
            NamedEvent(load.name() + "-free").set();
            EXPECT_TRUE(eventually([&] { return fs::exists(marker + ".freed"); }));
            // Both checks below look at one list: the freed library has left it, the executable is
            // still in it.
            const std::vector<std::string> modules = modulesOf(run);
            EXPECT_FALSE(listsPath(modules, kLate));
            EXPECT_TRUE(listsPath(modules, kWaiter));
        }
        run.end();
        EXPECT_FALSE(run.running());
    }
    if (skipped)
        GTEST_SKIP() << "the window row: " << kNoWindows;
}

TEST(ProgramRun, ChildProcessAndTheLibraryItLoadsAreListed) {
    // The spawner gets the path of the program it is to start as its argument.
    ProgramRun run(kSpawner, {kQuick}, {}, ShowCommand::Minimized);

    EXPECT_EQ(run.settle({}), SettledBy::Exit);
    const std::vector<ProcessModules> processes = run.processes();
    // settle() comes back with both processes on record, the parent before its child.
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_TRUE(samePath(processes[0].executable, kSpawner)) << processes[0].executable;
    EXPECT_TRUE(samePath(processes[1].executable, kQuick)) << processes[1].executable;
    EXPECT_NE(processes[1].pid, processes[0].pid);
    EXPECT_TRUE(listsPath(processes[1].modules, kLinked));
    // Modules are kept for each process apart: the child's library does not appear under the
    // parent.
    EXPECT_FALSE(listsPath(processes[0].modules, kLinked));
}

// The texts that the echoing fixture wrote to `file`: its directory, its show command, its arguments.
std::vector<std::string> echoed(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> texts;
    // Each text ends with a null byte, so "dir\0show=2\0\0" gives "dir", "show=2" and "". An empty
    // argument thus stays an entry of its own, while bytes after the last null are dropped.
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(bytes.substr(start, end - start));
    return texts;
}

TEST(ProgramRun, ProgramIsShownAsAsked) {
    // 1 and 2 are the values of SW_SHOWNORMAL and SW_SHOWMINIMIZED.
    const struct {
        ShowCommand show;
        const char* echoed;
    } cases[] = {{ShowCommand::Normal, "show=1"}, {ShowCommand::Minimized, "show=2"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.echoed);
        TempDirectory directory;
        const std::string output = (directory.path() / "echoed").string();
        ProgramRun run(kEcho, {output}, {}, row.show);
        ASSERT_EQ(run.settle({}), SettledBy::Exit);
        const std::vector<std::string> texts = echoed(output);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[1], row.echoed);
    }
}

TEST(ProgramRun, ArgumentsAndDirectoryArriveExactly) {
    TempDirectory directory;
    const std::string output = (directory.path() / "arguments").string();
    // Windows passes one command line, which the program splits again, so these texts probe the
    // quoting. For "trailing space\" the closing quote needs the backslash doubled, or it would be
    // taken as a quote inside the text. The empty text needs a pair of quotes to arrive at all,
    // "%PATH%" must not be expanded, and the escaped bytes are UTF-8 that has to survive the way
    // through wide characters.
    const std::vector<std::string> awkward = {
        "plain",         "",
        "with space",    "tab\there",
        "quote\"inside", "\"",
        "\"\"",          "back\\slash",
        "trailing\\",    "trailing space\\",
        "\\\"",          "\\\\\"x",
        "two\\\\",       "\\\\server\\share\\",
        "new\nline",     "\xc3\xbcml\xc3\xa4ut \xe2\x82\xac",
        "%PATH%",        "a b\\\\ c\\\"d",
    };
    std::vector<std::string> arguments = {output};
    arguments.insert(arguments.end(), awkward.begin(), awkward.end());
    const fs::path workDirectory = directory.path() / "work dir";
    fs::create_directory(workDirectory);

    ProgramRun run(kEcho, arguments, workDirectory.string(), ShowCommand::Minimized);
    ASSERT_EQ(run.settle({}), SettledBy::Exit);

    const std::vector<std::string> received = echoed(output);
    // Directory and show command come first, and the output file's name is not echoed: 18 awkward
    // texts make 20 received ones. The loop below therefore reads at i + 2.
    ASSERT_EQ(received.size(), awkward.size() + 2);
    EXPECT_TRUE(samePath(received[0], workDirectory.string())) << received[0];
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        SCOPED_TRACE(awkward[i]);
        EXPECT_EQ(received[i + 2], awkward[i]);
    }
}

TEST(ProgramRun, FailedStartThrowsTheSystemsMessage) {
    TempDirectory directory;
    // Has the extension of a program but not its format, so the system itself refuses it.
    const std::string text = directory.write("notes.exe", "no program at all\r\n");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", (directory.path() / "missing.exe").string()},
        {"directory", directory.path().string()},
        {"text file", text},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        try {
            ProgramRun run(row.path, {}, {}, ShowCommand::Minimized);
            // Reached when the constructor did not throw.
            ADD_FAILURE() << "started";
        } catch (const ProgramStartError& error) {
            EXPECT_EQ(error.cause(), ProgramStartError::Cause::System);
            const std::string message = error.systemText();
            EXPECT_FALSE(message.empty());
            // System messages end with a line break, and some carry the placeholder %1 for a file
            // name. Neither may reach the text that is shown to the user.
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
            EXPECT_EQ(message.find("%1"), std::string::npos) << message;
        }
    }
}

TEST(ProgramRun, EndEndsTheWholeTree) {
    TempDirectory directory;
    NamedEvent load;
    ProgramRun run(kSpawner, {kWaiter, load.name(), (directory.path() / "loaded").string(), "quiet"}, {},
                   ShowCommand::Minimized, {.endGrace = 100ms});
    // settle() is not called here, so the test polls until the child has been seen too.
    ASSERT_TRUE(eventually([&] { return run.processes().size() == 2; }));
    // Both handles are opened while the processes run, so that they can be asked about after the
    // end.
    const ProcessWatch parent(run.processes()[0].pid);
    const ProcessWatch child(run.processes()[1].pid);
    ASSERT_TRUE(parent.running() && child.running());

    run.end();

    EXPECT_FALSE(run.running());
    EXPECT_FALSE(parent.running());
    EXPECT_FALSE(child.running());
}

TEST(ProgramRun, EndClosesTheWindowsBeforeItForces) {
    if (!desktopMakesWindows())
        GTEST_SKIP() << kNoWindows;
    TempDirectory directory;
    NamedEvent load;
    // The long grace gives the program ample time to close its window and leave on its own; with a
    // short one it might be forced while it was still closing.
    ProgramRun run(kWaiter, {load.name(), (directory.path() / "loaded").string(), "window"}, {},
                   ShowCommand::Minimized, {.endGrace = 20s});
    // Idle tells that the window exists, without which end() would have nothing to close.
    ASSERT_EQ(run.settle({}), SettledBy::Idle);
    const ProcessWatch process(run.pid());

    run.end();

    EXPECT_FALSE(process.running());
    // The fixture's own exit code when its window was closed; a forced end gives another.
    EXPECT_EQ(process.exitCode(), 0u);
}

TEST(ProgramRun, ReleasedProgramGoesOnRunningAndOutlivesTheObject) {
    TempDirectory directory;
    NamedEvent load;
    const fs::path marker = directory.path() / "loaded";
    std::uint32_t pid = 0;
    {
        // The inner block destroys the run while its program is still running.
        ProgramRun run(kWaiter, {load.name(), marker.string(), "quiet"}, {}, ShowCommand::Minimized);
        run.settle({});
        pid = run.pid();
        const std::vector<ProcessModules> before = run.processes();
        run.release();
        // A second release has to change nothing.
        run.release();

        load.set();
        // The marker proves that the library was loaded after the release, which gives the
        // comparison below its point.
        EXPECT_TRUE(eventually([&] { return fs::exists(marker); }));
        EXPECT_TRUE(run.running());
        const std::vector<ProcessModules> after = run.processes();
        ASSERT_EQ(after.size(), before.size());
        // From the release on the record stands still: kLate is loaded but not added.
        EXPECT_EQ(after[0].modules, before[0].modules);
    }
    ProcessWatch process(pid);
    ASSERT_TRUE(process.opened());
    EXPECT_TRUE(process.running());
    // The run has let go of the program, so the test has to end it itself.
    process.terminate();
    EXPECT_FALSE(process.running());
}

} // namespace
} // namespace tambrix::platform::windows
