/*
 * Runs the Windows services against the live machine, against a scripted process list and against
 * temporary directories. The Live tests look up this process and its libraries in the module and
 * task walks and match them by path. The View test puts a callback over a local list in place of
 * the live look, starts this same executable with TAMBRIX_TEST_STAY set, and follows the walks
 * from the look before the start to the fresh look after the program has ended. The remaining
 * tests cover paths, drives, directories, files and the date.
 */
#include "platform/windows/WindowsServices.h"

#include "base/RunTimeError.h"
#include "platform/windows/PathKey.h"
#include "platform/windows/WideText.h"
#include "support/PeFixtures.h"
#include "support/TempDirectory.h"
#include "support/WalkRecords.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tambrix::platform;
using namespace tambrix::platform::windows;
using tambrix::testing::PeFixturePath;
using tambrix::testing::PeFixturesBuilt;
using tambrix::testing::TempDirectory;
using tambrix::testing::WalkedModules;
using tambrix::testing::WalkedTasks;

namespace {

std::string ownExecutable() {
    wchar_t path[MAX_PATH * 4];
    // A null module stands for the executable of this process. The length returned leaves out the
    // closing null, so the view ends at the last letter.
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return Narrow(std::wstring_view(path, length));
}

// Both sides go through PathKey, so entries match by key and not by the spelling of the path. The
// result points into the caller's vector and must not outlive it; it is null when no entry
// matches, so callers check it before they read a field.
const ModuleEntry* withPath(const std::vector<ModuleEntry>& modules, const std::string& path) {
    const auto it = std::find_if(modules.begin(), modules.end(), [&](const ModuleEntry& module) {
        return PathKey(module.path) == PathKey(path);
    });
    return it == modules.end() ? nullptr : &*it;
}

// Frees a loaded library at the end of a test.
struct LoadedLibrary {
    // LoadLibraryW adds a reference to the module and the destructor gives it back. After a failed
    // load the handle is null and nothing is freed.
    explicit LoadedLibrary(const std::string& path) : module(::LoadLibraryW(Widen(path).c_str())) {}
    ~LoadedLibrary() {
        if (module)
            ::FreeLibrary(module);
    }
    HMODULE module;
};

} // namespace

TEST(WindowsServicesLive, WalksSeeThisProcessAndItsLibrariesWithUsageCounts) {
    WindowsServices services;
    const std::string self = ownExecutable();
    const std::vector<ModuleEntry> modules = WalkedModules(services);
    const ModuleEntry* own = withPath(modules, self);
    ASSERT_NE(own, nullptr) << self;
    EXPECT_NE(own->handle, 0);
    EXPECT_GE(own->usage, 1);
    // An executable's module is named without its extension.
    EXPECT_EQ(own->name, "tambrix_windows_tests");

    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const std::string kernel = Narrow(std::wstring_view(system, length)) + "\\kernel32.dll";
    const ModuleEntry* kernel32 = withPath(modules, kernel);
    ASSERT_NE(kernel32, nullptr);
    // Each process that runs this executable has kernel32.dll loaded as well, so the library's
    // count cannot be the lower one.
    EXPECT_GE(kernel32->usage, own->usage);

    const std::vector<TaskEntry> running = WalkedTasks(services);
    // A task names its module by handle, which ties the entries of the two walks together.
    EXPECT_TRUE(std::any_of(running.begin(), running.end(),
                            [&](const TaskEntry& task) { return task.module == own->handle; }));

    // The handle of a file, spelt with other letter case, on a live look; its usage likewise.
    std::string shouted = self;
    // Moves a to z by 32 ('a' is 97, 'A' is 65) and leaves the backslashes, digits and other bytes
    // of the path as they are.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_EQ(services.moduleHandleOf(shouted), own->handle);
    EXPECT_GE(services.moduleUsage(own->handle), 1);
    // No process has a file of this name loaded, and 0 is the answer for that.
    EXPECT_EQ(services.moduleHandleOf(self + ".missing"), 0);
}

TEST(WindowsServicesLive, CopiesOfOneLibraryInTwoFoldersAreTwoModulesWithUniqueNames) {
    if (!PeFixturesBuilt())
        GTEST_SKIP() << "no PE fixtures were built";
    const TempDirectory temp;
    // Both copies keep the same file name, so the folder alone tells them apart.
    for (const char* folder : {"first", "second"}) {
        std::filesystem::create_directories(temp.path() / folder);
        std::filesystem::copy_file(std::filesystem::path(Widen(PeFixturePath("standard64.dll"))),
                                   temp.path() / folder / "standard64.dll");
    }
    const std::string first = (temp.path() / "first" / "standard64.dll").string();
    const std::string second = (temp.path() / "second" / "standard64.dll").string();
    // Declared after temp, so both libraries are freed before the directory object is destroyed;
    // Windows does not delete a library that is still loaded.
    const LoadedLibrary one(first);
    const LoadedLibrary two(second);
    ASSERT_TRUE(one.module && two.module) << ::GetLastError();

    WindowsServices services;
    const std::vector<ModuleEntry> modules = WalkedModules(services);
    const ModuleEntry* a = withPath(modules, first);
    const ModuleEntry* b = withPath(modules, second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->handle, b->handle);
    EXPECT_EQ(a->name, "standard64.dll");
    // The number makes the name unique, so that a name picks out one module even when two files
    // are called the same.
    EXPECT_EQ(b->name, "standard64.dll (2)");
    // This process alone has loaded the copy from the temporary folder.
    EXPECT_EQ(a->usage, 1);
    // The names stay in the next walk.
    const std::vector<ModuleEntry> again = WalkedModules(services);
    EXPECT_EQ(withPath(again, second)->name, "standard64.dll (2)");
}

TEST(WindowsServicesView, AfterAStartTheWalksShowTheLookBeforeItPlusTheProgram) {
    // The live look is a fixture: before the start one other process; afterwards another program starts,
    // which the walks after the start must not show.
    std::vector<ProcessModules> live = {{100,
                                         "C:\\Windows\\explorer.exe",
                                         {"C:\\Windows\\explorer.exe", "C:\\Windows\\System32\\shared.dll"}}};
    const TempDirectory profile;
    WindowsOptions options;
    options.profileDirectory = profile.path().string();
    // Captures the list by reference: an entry pushed onto it later shows up in the next look that
    // the services take, without touching the services.
    options.scan = [&live] { return live; };
    WindowsServices services(options);
    const std::vector<ModuleEntry> before = WalkedModules(services);
    // An assertion and not an expectation, because before[1] is read further down.
    ASSERT_EQ(before.size(), 2u);

    // This test program itself is the program started (WindowsTestMain.cpp): it stays until it is ended.
    ::SetEnvironmentVariableW(L"TAMBRIX_TEST_STAY", L"1");
    // A child gets a copy of the environment when it is created, so the variable has to be set
    // before this call. It is removed right after it, so that programs started later do not
    // inherit it.
    const StartedProcess started = services.startProgram({ownExecutable(), ShowCommand::Minimized, {}});
    ::SetEnvironmentVariableW(L"TAMBRIX_TEST_STAY", nullptr);
    ASSERT_NE(started.pid, 0);
    EXPECT_TRUE(started.running);
    EXPECT_EQ(services.startedProcess(), started);
    EXPECT_NE(services.lastStartFacts().settledBy, SettledBy::None);
    // The late program also uses shared.dll, so a look that takes it in would change that
    // library's count as well as add a module.
    live.push_back(
        {200, "C:\\Other\\late.exe", {"C:\\Other\\late.exe", "C:\\Windows\\System32\\shared.dll"}});

    const std::vector<ModuleEntry> after = WalkedModules(services);
    EXPECT_EQ(withPath(after, "C:\\Other\\late.exe"), nullptr);
    const ModuleEntry* shared = withPath(after, "C:\\Windows\\System32\\shared.dll");
    ASSERT_NE(shared, nullptr);
    // This is explorer.exe's use alone; with late.exe taken in it would be 2.
    EXPECT_EQ(shared->usage, 1);
    // before[1] is shared.dll, the second path of the fixture. A module keeps its handle across
    // the start, so handles from an earlier walk stay comparable.
    EXPECT_EQ(shared->handle, before[1].handle);
    // The program's own process is there, and its executable is no other program's task.
    const ModuleEntry* program = withPath(after, ownExecutable());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->usage, 1);
    const std::vector<TaskEntry> running = WalkedTasks(services);
    // The one task left is explorer.exe: the started program shows among the modules but not among
    // the tasks.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].moduleName, "explorer");

    services.endStartedProgram();
    // The record of the start survives the end: the pid stays and only the running flag changes.
    EXPECT_EQ(services.startedProcess(), (StartedProcess{started.pid, false}));

    // The next check looks at the live machine again.
    EXPECT_NE(services.moduleHandleOf("c:\\other\\LATE.EXE"), 0);
    // The vector is a temporary, but it lives until the end of the full expression, long enough
    // for the null comparison.
    EXPECT_NE(withPath(WalkedModules(services), "C:\\Other\\late.exe"), nullptr);
}

TEST(WindowsServices, PathRulesDrivesAndTheStartDirectory) {
    const TempDirectory profile;
    WindowsServices services(WindowsOptions{{}, profile.path().string(), {}, {}});
    EXPECT_EQ(services.pathRules().separator, '\\');
    EXPECT_TRUE(services.pathRules().hasDrives);
    EXPECT_EQ(services.profileDirectory(), profile.path().string());
    const char drive = services.currentDrive();
    EXPECT_TRUE(drive >= 'A' && drive <= 'Z') << int(drive);

    // Changing the directory keeps this process where it is.
    const std::filesystem::path here = std::filesystem::current_path();
    services.changeDirectory(profile.path().string());
    EXPECT_EQ(std::filesystem::current_path(), here);
    // A directory that does not exist is reported by an exception, not passed over.
    EXPECT_THROW(services.changeDirectory((profile.path() / "missing").string()), tambrix::InOutError);

    // A drive that does not exist is not chosen.
    const char chosen = services.currentDrive();
    char absent = 0;
    // Bit 0 of the mask is drive A:, so 'Z' looks at bit 25. The search goes down from Z and stops
    // at the first letter without a drive; with all 26 in use absent stays 0 and the check below
    // is left out.
    for (char letter = 'Z'; letter >= 'A' && absent == 0; --letter)
        if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0)
            absent = letter;
    if (absent != 0) {
        services.selectDrive(absent);
        EXPECT_EQ(services.currentDrive(), chosen);
    }
    // A small letter is accepted, and the drive is reported as a capital.
    services.selectDrive('c');
    EXPECT_EQ(services.currentDrive(), 'C');
}

TEST(WindowsServices, FilesThroughTheServices) {
    const TempDirectory temp;
    const std::string path = temp.write("lib.dll", "abc");
    WindowsServices services(WindowsOptions{{}, temp.path().string(), {}, {}});
    EXPECT_TRUE(services.fileExists(path));
    EXPECT_EQ(services.openForReading(path)->length(), 3);
    EXPECT_THROW(services.openForReading(path + "x"), tambrix::InOutError);
    // The file holds plain text and thus no version resource; the answer is empty data and not an
    // exception.
    EXPECT_TRUE(services.versionData(path).empty());
    const tambrix::CalendarDate today = services.today();
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The year is compared with the system's clock, the date as a whole with the rules of the
    // calendar.
    EXPECT_EQ(today.year, now.wYear);
    EXPECT_TRUE(tambrix::IsValidDate(today));
}
