#pragma once

#include "platform/SystemServices.h"
#include "platform/windows/FileDigests.h"
#include "platform/windows/ModuleTable.h"
#include "platform/windows/ProcessModules.h"
#include "platform/windows/launch/ProgramRun.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// What the Windows back end looks at; tests point it at fixtures.
struct WindowsOptions {
    // When not empty, the module walk covers only these processes and the task walk is empty, so that each
    // module they load, their executables included, is a candidate (the survey of running processes).
    std::vector<std::uint32_t> processes;
    // Empty: %APPDATA%\Tambrix (DefaultProfileDirectory).
    std::string profileDirectory;
    // The live look at the processes; empty: ScanProcesses(processes).
    std::function<std::vector<ProcessModules>()> scan;
    RunOptions run;
};

// This machine's services: modules and tasks from the process and module snapshots, the start of a program
// through ProgramRun, file facts, version data, the user's locale.
class WindowsServices final : public SystemServices {
public:
    explicit WindowsServices(WindowsOptions options = {});
    ~WindowsServices() override;

    TextEncoding textEncoding() const override { return TextEncoding::Utf8; }
    PathRules pathRules() const override { return {'\\', true}; }

    std::unique_ptr<ModuleWalk> walkModules() override;
    std::unique_ptr<TaskWalk> walkTasks() override;
    // The module loaded from the file at `path` (made full against the current directory, letter case
    // aside), on a live look at every process. A check begins here: the walks show the live machine again.
    std::uint16_t moduleHandleOf(const std::string& path) override;
    // Every process loads its own modules, and a check counts only the started program's processes.
    bool runningCopySharesModules() const override { return false; }
    // The number of processes that have the module loaded now (a live look, at most one per 50 ms).
    int moduleUsage(std::uint16_t handle) override;

    // Starts the program through ProgramRun, in the directory that changeDirectory() or selectDrive() kept,
    // and waits until it has settled, dispatching messages meanwhile. From then until the next check begins
    // (moduleHandleOf, or the next start), the walks show the machine as the last live look before the
    // start saw it, plus the program's own processes (their modules added to the usage counts), so that
    // other programs starting or ending meanwhile never change a result. The first walk in that view lets
    // the program's processes go (ProgramRun::release).
    StartedProcess startProgram(const StartRequest& request) override;
    StartFacts lastStartFacts() const override { return m_startFacts; }
    // The last started program's first process, and whether it runs.
    StartedProcess startedProcess() override;
    // ProgramRun::end() on the last started program.
    void endStartedProgram() override;

    bool fileExists(const std::string& path) override;
    std::unique_ptr<OpenedFile> openForReading(const std::string& path) override;
    // ReadVersionData, kept per path while the file's size and last write time stay the same, so that the
    // values of one module read their file once.
    std::vector<std::uint8_t> versionData(const std::string& path) override;
    // SHA-256 through BCrypt, each file read once per version (FileDigests).
    bool hasFileDigests() const override { return true; }
    std::optional<std::string> fileDigest(const std::string& path) override {
        return m_digests.sha256Of(path);
    }
    // The computer's DNS host name, and "Windows" with the version that the system reports of itself.
    std::optional<MachineName> machineName() override;

    IntlSection intlSection() override { return m_intl; }
    CalendarDate today() override;
    // The drive that selectDrive() chose, at first the drive of the current directory; 0 when that is no
    // drive (a network path).
    char currentDrive() override { return m_drive; }
    // Chooses the drive when it exists; the next started program then runs in that drive's current
    // directory. This process's own current directory never changes.
    void selectDrive(char letter) override;
    // Checks that the directory could be made current (UsableDirectory) and keeps it as the next started
    // program's current directory; this process's own current directory never changes, so relative paths
    // given to it keep meaning what they meant where the user started it.
    void changeDirectory(const std::string& path) override;
    std::string profileDirectory() override { return m_profileDirectory; }

private:
    // Refreshes the table: a live look, or the program view while one is in force (unless `live`).
    void scan(bool live = false);

    WindowsOptions m_options;
    ModuleTable m_table;
    std::string m_profileDirectory;
    IntlSection m_intl;
    std::vector<ProcessModules> m_lastLive; // the last live look
    std::chrono::steady_clock::time_point m_lastScan{};
    bool m_scanned = false;
    bool m_reuseScan = false; // the last look answered moduleHandleOf; the before snapshot may walk it
    std::shared_ptr<const std::vector<ModuleEntry>> m_modules;
    std::shared_ptr<const std::vector<TaskEntry>> m_tasks;

    std::unique_ptr<ProgramRun> m_run;    // the program started last
    bool m_view = false;                  // the walks show the program view
    std::vector<ProcessModules> m_before; // the last live look before the start
    StartFacts m_startFacts;
    int m_lastPid = 0;
    char m_drive = 0;
    std::string m_startDirectory; // the next started program's current directory; empty: ours

    struct CachedVersion {
        std::uint64_t written = 0, size = 0;
        std::vector<std::uint8_t> data;
    };
    std::map<std::string, CachedVersion> m_versions;
    FileDigests m_digests;
};

} // namespace tambrix::platform::windows
