#pragma once

#include "platform/ModuleEntry.h"
#include "platform/kit/UniqueNames.h"
#include "platform/linux/proc/ExecutableKind.h"
#include "platform/linux/proc/ProcScanner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tambrix::platform::linuxos {

// The kind of a mapped file as the module table's default classifier sees it: the header of the file at
// its path; for a deleted file, the header read through its map_files entry, and when that cannot be opened
// (it needs privileges), the file now at its old path (an upgraded library is replaced by one of the same
// kind). Other when nothing can be read.
ExecutableKind ClassifyMappedFile(const MappedFile& file);

// The Windows module and task tables, mapped onto this machine's processes. A module is a distinct mapped
// file (device and inode) that some process maps executable and that is an ELF or a Windows PE image; its
// usage is the number of processes that map it. Its name and path tell it from every other file, so that
// a survey that matches modules by name sees one module per file (see modules()). Handles are 16-bit, never
// 0, given on first sight and kept for the table's life; when all 65535 are in use, the handle of the module
// seen least recently is given again (a module that is loaded while every handle belongs to a loaded module
// is left out of the walk). Not safe for use from several threads at once.
class ModuleTable {
public:
    using Classifier = std::function<ExecutableKind(const MappedFile&)>;

    // `classify` decides what a mapped file is; empty means ClassifyMappedFile. Each file is classified once
    // and the answer kept across refreshes, for as long as its device, inode and path stay the same.
    explicit ModuleTable(ProcScanner scanner, Classifier classify = {});

    // One scan of all processes; modules() and tasks() then describe it. Before the first refresh the
    // table is empty.
    void refresh();
    // The same on a scan made elsewhere: the machine as some earlier scan saw it with processes added to it.
    void refresh(ProcScan scan);

    // The scan that the last refresh described.
    const ProcScan& lastScan() const { return m_scan; }
    const ProcScanner& scanner() const { return m_scanner; }

    // The modules of the last scan, in the order of their first sighting over the table's life. The name is
    // the file's base name; for a module that was some process's executable when it was first seen, the base
    // name up to its first dot ("python3.11" -> "python3"); for a file that was deleted (or replaced by
    // another) since it was mapped, that name followed by " (deleted)", and its path likewise. A name that
    // another file has already (letter case of a to z aside) gets " (2)", " (3)" ... after it. A module keeps
    // its name and path while it stays loaded, so a namesake that turns up later never renames it; its name
    // is made anew when it is seen deleted after it was seen whole, and a name of a module that is no longer
    // loaded may go to another file.
    const std::vector<ModuleEntry>& modules() const { return *m_modules; }

    // One record per process of the last scan whose executable is a module, by ascending pid; except that no
    // task is listed whose module is an executable that one of the started program's own processes ran
    // (ProcessInfo::program): that module belongs to the program, whoever else runs it.
    const std::vector<TaskEntry>& tasks() const { return *m_tasks; }

    // The same records, shared: each refresh makes new ones, so a walk can hold those of its scan
    // without copying them.
    std::shared_ptr<const std::vector<ModuleEntry>> sharedModules() const { return m_modules; }
    std::shared_ptr<const std::vector<TaskEntry>> sharedTasks() const { return m_tasks; }

    // The tasks whose executable is the module `handle`, in the order of tasks().
    std::vector<TaskEntry> tasksOf(std::uint16_t handle) const;

    // The handle of the module with this identity; 0 when it is not loaded now.
    std::uint16_t handleOf(const FileIdentity& file) const;

    // The handle of the module loaded from the file at `path`, after following symbolic links; 0 when none
    // is loaded now or the file does not exist. Where maps and stat() disagree on the device (overlay, btrfs
    // subvolumes) the module is found by its resolved path; a deleted module never matches a path.
    std::uint16_t handleOfFile(const std::string& path) const;

    // The mapped file of a loaded module, valid until the next refresh; nullptr when not loaded now.
    const MappedFile* fileOf(std::uint16_t handle) const;

private:
    // What the table knows of a file across refreshes.
    struct Known {
        std::string path; // the path the kind was judged for
        ExecutableKind kind = ExecutableKind::Other;
        std::uint16_t handle = 0; // 0 while it has none
        std::uint64_t lastSeen = 0;
    };
    // A handle in use. Slots form a circular list by last sighting, slot 0 being its anchor: the slot after
    // the anchor is the one seen least recently.
    struct Slot {
        FileIdentity id;
        std::uint64_t firstSight = 0;
        std::uint64_t lastSeen = 0;     // the refresh that last saw it loaded
        std::uint64_t executableOf = 0; // the refresh in which it was some process's executable
        std::size_t fileIndex = 0;      // into m_scan.files, valid when lastSeen is the current refresh
        std::size_t moduleIndex = 0;    // into m_modules, likewise
        bool named = false;
        bool namedDeleted = false; // the name and path were made for a deleted file
        std::string name;
        std::string path;
        std::uint16_t older = 0;
        std::uint16_t newer = 0;
    };

    std::uint16_t handleFor(const FileIdentity& id, Known& known, std::size_t fileIndex);
    void markSeen(std::uint16_t handle);
    // Links the slot `handle`, which is in no list, in as the newest.
    void linkAsNewest(std::uint16_t handle);
    bool loadedNow(std::uint16_t handle) const;
    // Gives the slot a name (and a path) that no loaded module has.
    void nameSlot(std::uint16_t handle, const MappedFile& file, bool executable);
    void forgetName(std::uint16_t handle);

    ProcScanner m_scanner;
    Classifier m_classify;
    ProcScan m_scan;
    std::shared_ptr<const std::vector<ModuleEntry>> m_modules;
    std::shared_ptr<const std::vector<TaskEntry>> m_tasks;
    // The positions of tasks() ordered by module handle, each handle's in task order.
    std::vector<std::uint32_t> m_taskOrder;
    std::unordered_map<FileIdentity, Known, FileIdentityHash> m_known;
    std::vector<Slot> m_slots; // index = handle; [0] is the anchor of the sighting list
    std::uint64_t m_refresh = 0;
    std::uint64_t m_sightings = 0;
    kit::UniqueNames m_names;
    kit::UniqueNames m_deletedPaths;
};

} // namespace tambrix::platform::linuxos
