#pragma once

#include "platform/SystemServices.h"
#include "platform/linux/FileDigests.h"
#include "platform/linux/launch/ProgramLauncher.h"
#include "platform/linux/packages/PackageDatabase.h"
#include "platform/linux/proc/KindCache.h"
#include "platform/linux/proc/ModuleTable.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace tambrix::platform::linuxos {

// Where the Linux back end looks; tests point the roots at fixture trees.
struct LinuxOptions {
    std::string procRoot = "/proc";
    std::string dpkgRoot = "/var/lib/dpkg";
    std::string fileSystemRoot = "/";
    std::string cacheDirectory;   // empty: $XDG_CACHE_HOME/tambrix (default ~/.cache/tambrix)
    std::string profileDirectory; // empty: DefaultProfileDirectory()
    // When not empty, the module walk covers only these processes and the task walk is empty, so that each
    // module they map, their executables included, is a candidate (the survey of running processes).
    std::vector<int> processes;
    LaunchOptions launch;
};

// The directory of the back end's cache files: `configured`, or when empty $XDG_CACHE_HOME/tambrix (default
// ~/.cache/tambrix).
std::string CacheDirectory(const std::string& configured);

// This machine's services: modules and tasks from /proc, launches, file facts, version data from PE and NE
// resources or from the Debian package that owns an ELF file, and the user's international settings.
class LinuxServices final : public SystemServices {
public:
    explicit LinuxServices(LinuxOptions options = {});
    // Writes what the kind cache and the digest cache gained.
    ~LinuxServices() override;

    TextEncoding textEncoding() const override { return TextEncoding::Utf8; }
    PathRules pathRules() const override { return {'/', false}; }

    std::unique_ptr<ModuleWalk> walkModules() override;
    std::unique_ptr<TaskWalk> walkTasks() override;
    std::vector<TaskEntry> tasksOfModule(std::uint16_t handle) override;
    std::uint16_t moduleHandleOf(const std::string& path) override;
    // A running copy is never waited for on Linux (decision D40 of docs/decisions.md).
    bool runningCopySharesModules() const override { return false; }
    int moduleUsage(std::uint16_t handle) override;
    // Launches the request's file (LaunchProgram) with its arguments, in the directory changeDirectory()
    // kept; the show command has no effect.
    StartedProcess startProgram(const StartRequest& request) override;
    // The start's own facts, with what the watch has noted of the program since.
    StartFacts lastStartFacts() const override;
    // The pid of the last program started, and whether that process runs (not a zombie).
    StartedProcess startedProcess() override;
    // The session's other members and every process the watch followed or let go, while they run.
    std::vector<RunningProcess> otherRunningProgramProcesses() override;
    // SIGTERM to the last started program's session and to every process the exit watch followed, SIGKILL
    // to those left after LaunchOptions::endGrace (see EndProgramProcesses). The watch lets them go first.
    void endStartedProgram() override;

    bool isReplacedFile(const std::string& path) override { return m_replaced.contains(path); }
    bool fileExists(const std::string& path) override;
    NoFile whyNoFile(const std::string& path) override;
    std::unique_ptr<OpenedFile> openForReading(const std::string& path) override;
    std::vector<std::uint8_t> versionData(const std::string& path) override;
    // SHA-256 (and, in the same read, MD5) of each file read once per version of the file (FileDigests).
    bool hasFileDigests() const override { return true; }
    std::optional<std::string> fileDigest(const std::string& path) override;
    // The MD5 of the file against the package's info/*.md5sums line for it (ShippedDigest).
    bool differsFromPackage(const std::string& path) override;
    // gethostname, and PRETTY_NAME of os-release under the file system root (etc/, else usr/lib/).
    std::optional<MachineName> machineName() override;

    IntlSection intlSection() override { return m_intl; }
    CalendarDate today() override;
    char currentDrive() override { return 0; }
    void selectDrive(char) override {}
    // Checks that the directory could be made current and keeps it as the next started program's current
    // directory; this process's own current directory never changes, so relative paths given to it (the
    // program's, a report's) keep meaning what they meant where the user started it.
    void changeDirectory(const std::string& path) override;
    std::string profileDirectory() override { return m_profileDirectory; }

    // The Debian package database under LinuxOptions::dpkgRoot.
    bool hasPackages() const override { return true; }
    std::optional<PackageFacts> packageOf(const std::string& path) override {
        return m_packages.ownerOf(path);
    }

    // From a start until the next check begins (its test for a running copy, moduleHandleOf, or the next
    // start), the module and task walks show the machine as the last walk before the start saw it, plus
    // the started program's own processes: those of its session and every descendant that the exit watch
    // followed (their mappings added to the usage counts), so that other programs starting or ending
    // meanwhile never change a result. A process of the program that ended is counted with the mappings it
    // had at its exit, and with each image it executed. The first walk in that view also lets the program's
    // processes go from the watch. moduleHandleOf and moduleUsage always look at the live machine.

private:
    // The program started last, while the walks show the machine as the before snapshot saw it plus what
    // the program's session maps.
    struct ProgramView {
        int pid = 0;
        std::unique_ptr<ExitWatch> watch;          // null once released, or when it could not trace
        ProcScan before;                           // the last live scan before the start
        std::optional<ProcessCapture> exitCapture; // the program's maps at its exit, once known
    };

    // Fills the table: live, or in the program view while one is in force (unless `live`).
    void scan(bool live = false);
    ProcScan programViewScan();
    // Back to the live machine: the next walk is a before snapshot again.
    void endProgramView();
    std::vector<std::uint8_t> readVersionData(const std::string& path, const FileIdentity& identity);

    LinuxOptions m_options;
    ModuleTable m_table;
    PackageDatabase m_packages;
    KindCache m_kindCache; // the kinds judged by earlier processes, for the module table's classifier
    std::string m_profileDirectory;
    IntlSection m_intl;
    std::uint16_t m_userLanguage;
    std::shared_ptr<const std::vector<ModuleEntry>> m_modules; // the last scan's records
    std::shared_ptr<const std::vector<TaskEntry>> m_tasks;
    // The modules of the last scan whose files were deleted since they were mapped: by the path the walk
    // gave them, the map_files entry through which the mapped file itself may be read.
    std::map<std::string, std::string> m_replaced;
    std::string m_startDirectory; // the next started program's current directory; empty: ours
    std::chrono::steady_clock::time_point m_lastScan{};
    int m_lastPid = 0;
    StartFacts m_startFacts;
    std::optional<ProgramView> m_view;
    bool m_reuseScan = false; // the last scan answered a test for a running copy; the next walk may use it

    // Version data of the files read last, so that the three values of one module read their file once.
    struct CachedVersion {
        FileIdentity identity;
        std::int64_t modified = 0, size = 0;
        std::vector<std::uint8_t> data;
    };
    std::map<std::string, CachedVersion> m_versions;

    // The kind of each mapped file as the module table judged it, so that its version data need not read
    // the file's header again while it is the same file.
    struct JudgedKind {
        FileIdentity identity;
        ExecutableKind kind = ExecutableKind::Other;
    };
    std::map<std::string, JudgedKind> m_kinds;

    FileDigests m_digests;
};

} // namespace tambrix::platform::linuxos
