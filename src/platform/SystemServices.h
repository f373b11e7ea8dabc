#pragma once

#include "base/CalendarDate.h"
#include "base/TextEncoding.h"
#include "platform/FolderListing.h"
#include "platform/IntlSection.h"
#include "platform/ModuleEntry.h"
#include "platform/PackageFacts.h"
#include "platform/ProgramStartError.h"
#include "platform/RunningProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform {

// How the check run shows a started program: in its normal window or minimised.
enum class ShowCommand { Normal = 1, Minimized = 2 };

// What a start needs: the program file, how it shows, and the arguments it is given after its path (its
// argv[1] on). A back end whose programs take no arguments (the simulated machine) ignores them; one without
// windows of its own ignores the show command.
struct StartRequest {
    std::string path;
    ShowCommand show = ShowCommand::Normal;
    std::vector<std::string> arguments;
};

// The process that a start started: its id, 0 where a started program is no process of this desktop (the
// simulated machine), and whether it still runs.
struct StartedProcess {
    int pid = 0;
    bool running = false;
    bool operator==(const StartedProcess&) const = default;
};

// How the wait for a started program ended.
enum class SettledBy {
    None,      // the back end does not wait for a started program (the simulated machine)
    Idle,      // every thread of its processes was waiting for input or an event, using no processor time
    QuietTime, // its mappings had not changed for a while (where its threads cannot be read that closely)
    Exit,      // everything of it had ended
    Limit,     // the wait's limit ran out while it was still busy: the result may be incomplete
};

// One thing that may leave the last start's result incomplete, or that the program did differently from a
// start without the check: what happened, to which process, in one line.
struct StartCaveat {
    // A short word for programs that read the result: "privileged" (a process was let go before it
    // executed a privileged program), "tracer" (a process that traces others was let go), "limit", "sleep"
    // (a thread sleeps past the limit), "stopped", "untraced", "unreadable".
    std::string kind;
    int pid = 0;      // the process it concerns; 0 for the program as a whole
    std::string text; // in English, without a line end
    bool operator==(const StartCaveat&) const = default;
};

// What is known of the last start: how its wait ended, and what is known against the result's completeness.
struct StartFacts {
    bool untraced = false; // the program's processes could not be followed: what ended early is missing
    SettledBy settledBy = SettledBy::None;
    std::vector<StartCaveat> caveats; // in the order they arose
};

// Why a path that fileExists() refused names no file that could be started.
struct NoFile {
    enum class Reason {
        Missing,     // nothing is there (the default)
        Directory,   // a directory
        NotRegular,  // a socket, a named pipe or a device
        Unreachable, // it cannot be looked at: `systemText` says why (a name too long, no permission)
    };
    Reason reason = Reason::Missing;
    std::string systemText;
};

// The rules of the back end's paths: the directory separator and whether paths may begin with a drive.
struct PathRules {
    char separator = '\\';
    bool hasDrives = true;
};

// A walk over the loaded modules, or over the running tasks. The first next() gives the first record.
// A walk holds what it needs until it is destroyed; tables may change between two records.
template <typename Entry> class Walk {
public:
    virtual ~Walk() = default;
    // Fills `entry` with the next record; false at the end of the walk.
    virtual bool next(Entry& entry) = 0;
};
using ModuleWalk = Walk<ModuleEntry>;
using TaskWalk = Walk<TaskEntry>;

// A file opened for reading only; closed when the object is destroyed.
class OpenedFile {
public:
    virtual ~OpenedFile() = default;
    // Length in bytes. Throws InOutError when it cannot be read.
    virtual std::int64_t length() = 0;
    // The modification time as a packed DOS stamp: date in the high 16 bits (year - 1980, month, day),
    // time in the low 16 bits (hours, minutes, seconds / 2). Throws InOutError when it cannot be read.
    virtual std::uint32_t dosStamp() = 0;
};

// The machine a result was made on, as a reader of results from many machines tells them apart: its host
// name and the name of its operating system as the system gives it ("Debian GNU/Linux 12 (bookworm)");
// either is empty where it cannot be read.
struct MachineName {
    std::string host;
    std::string system;
};

// Something that handles the window messages waiting in the queue and returns without waiting:
// the Qt window's event loop, or nothing for the console.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual void dispatchPending() = 0;
};

// The boundary to every operating-system service that the survey and the check run use. One object per
// back end (simulated Windows 3.1 world, this Linux machine); the survey never sees which one it has.
// Unless a method says otherwise it reports nothing: failures give the empty or zero answer stated.
class SystemServices {
public:
    SystemServices() = default;
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;
    virtual ~SystemServices() = default;

    // How texts of this back end are encoded and how its paths are written.
    virtual TextEncoding textEncoding() const = 0;
    virtual PathRules pathRules() const = 0;

    // Every loaded module, executables and libraries alike, each once, in a stable order.
    virtual std::unique_ptr<ModuleWalk> walkModules() = 0;
    // Every running task with its executable's module handle and name.
    virtual std::unique_ptr<TaskWalk> walkTasks() = 0;
    // The running tasks whose executable is the module `handle`, in task-walk order: what a walk of the tasks
    // started now would give for that handle. This one walks them; a back end that keeps an index of its
    // task table may answer from it instead, with the same answer.
    virtual std::vector<TaskEntry> tasksOfModule(std::uint16_t handle) {
        std::vector<TaskEntry> found;
        const auto tasks = walkTasks();
        TaskEntry task;
        while (tasks->next(task))
            if (task.module == handle)
                found.push_back(task);
        return found;
    }
    // The handle of a module loaded from the program file at `path`; 0 when none is in memory.
    virtual std::uint16_t moduleHandleOf(const std::string& path) = 0;
    // True where a copy of a program that is running already makes a new start of it share that copy's
    // modules, so that a check must wait until it has ended (Windows 3.1); false where every process maps
    // its own modules and a check counts only the started program's processes (Linux).
    virtual bool runningCopySharesModules() const { return true; }
    // The current usage count of the module; zero or less once it is gone.
    virtual int moduleUsage(std::uint16_t handle) = 0;
    // Starts the program file of the request, with its arguments after its path, and returns what it
    // started. Throws ProgramStartError when it cannot be started (then nothing runs).
    virtual StartedProcess startProgram(const StartRequest& request) = 0;
    // The program that the last startProgram started: its process id (0 when nothing started, and by
    // default, where a started program is no process of this desktop) and whether that process still runs.
    virtual StartedProcess startedProcess() { return {}; }
    // The other processes of the program that the last startProgram started that still run: those it made,
    // also those that left its session, by ascending pid, each with the path of its executable (empty where
    // it cannot be read); none by default.
    virtual std::vector<RunningProcess> otherRunningProgramProcesses() { return {}; }
    // Ends the processes of the program that the last startProgram started, as far as they still run;
    // nothing by default. Returns once they have gone, or once those left have been forced to end and
    // waited for (startedProcess() then tells whether the started process itself is still there).
    virtual void endStartedProgram() {}
    // True where packageOf() asks a package database of the machine; false by default (a simulated
    // machine has none), and then a result names no packages at all.
    virtual bool hasPackages() const { return false; }
    // The installed package that owns the file at `path`; nothing by default, and for a file that no
    // package owns.
    virtual std::optional<PackageFacts> packageOf(const std::string& /*path*/) { return std::nullopt; }
    // What is known of the last startProgram; nothing by default.
    virtual StartFacts lastStartFacts() const { return {}; }

    // True when `path` names an ordinary file (not hidden, not a system file, not a directory).
    virtual bool fileExists(const std::string& path) = 0;
    // For a path that fileExists() refused: what stands there instead. Missing by default.
    virtual NoFile whyNoFile(const std::string& /*path*/) { return {}; }
    // Opens the file for reading only. Throws InOutError when it cannot be opened.
    virtual std::unique_ptr<OpenedFile> openForReading(const std::string& path) = 0;

    // True when `path` is the path that the module walk gave a module whose file was deleted or replaced
    // since it was mapped (its facts then come from the mapped file itself, where they can be read).
    virtual bool isReplacedFile(const std::string& path) {
        (void)path;
        return false;
    }

    // True where fileDigest() reads the content of files; false by default (the files of a simulated machine
    // have none), and then a result names no digests at all.
    virtual bool hasFileDigests() const { return false; }
    // The SHA-256 of the content of the file at `path`, as 64 lowercase hexadecimal digits; for a module
    // whose file was replaced since it was mapped (isReplacedFile), of the mapped copy. nullopt when the file
    // cannot be read, and by default.
    virtual std::optional<std::string> fileDigest(const std::string& /*path*/) { return std::nullopt; }
    // True when an installed package owns the file at `path` and the file's content is not what the package
    // shipped (by the package's own record of it): a file changed by hand, or another one put in its place
    // (a bind mount). False when it is the same, when the package recorded nothing for the file, for a
    // replaced file, and by default.
    virtual bool differsFromPackage(const std::string& /*path*/) { return false; }
    // The host and system names of the machine; nullopt by default (a simulated machine is no host).
    virtual std::optional<MachineName> machineName() { return std::nullopt; }

    // The version resource of the file in the 16-bit Windows 3.x layout; empty when it has none
    // (or does not exist, or cannot be read).
    virtual std::vector<std::uint8_t> versionData(const std::string& path) = 0;

    // The keys and values of the Windows profile's international section, as strings, read once when
    // the back end starts; keys that are not set are absent.
    virtual IntlSection intlSection() = 0;
    // Today's date, used where a date text has no year.
    virtual CalendarDate today() = 0;

    // The current drive letter (upper case), or 0 where paths have no drives.
    virtual char currentDrive() = 0;
    // Makes the drive current when it exists; reports nothing (the caller compares currentDrive()).
    virtual void selectDrive(char letter) = 0;
    // Makes `path` the current directory. Throws InOutError with the system's error number on failure.
    virtual void changeDirectory(const std::string& path) = 0;

    // The directory of the settings files (TAMBRIX.INI, WIN.INI).
    virtual std::string profileDirectory() = 0;

    // Browsing a machine whose files are not this desktop's (a simulated one), for the window's own file
    // dialog. The upper-case letters of its drives; none by default, and then the desktop's file dialog
    // browses this machine instead.
    virtual std::vector<char> drives() { return {}; }
    // The folder at `path` (taken from the current directory as every path here is), with its subfolders
    // and the files that fileExists() accepts; nothing when there is no such folder, and by default.
    virtual std::optional<FolderListing> listFolder(const std::string& path) {
        (void)path;
        return std::nullopt;
    }

    // Handles pending messages: the back end's own work first (a simulated world counts one round), then the
    // installed pump. Returns without waiting.
    void dispatchMessages() {
        onDispatch();
        if (m_pump)
            m_pump->dispatchPending();
    }
    void setMessagePump(MessagePump* pump) { m_pump = pump; }

protected:
    virtual void onDispatch() {}

private:
    MessagePump* m_pump = nullptr;
};

} // namespace tambrix::platform
