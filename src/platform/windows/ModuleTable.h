#pragma once

#include "platform/ModuleEntry.h"
#include "platform/kit/UniqueNames.h"
#include "platform/windows/ProcessModules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tambrix::platform::windows {

// The module and task tables of the 16-bit interface, made from the modules that processes have loaded.
// A module is one file, known by its full path with letter case folded (PathKey); its usage is the number of
// processes that have it loaded, each process counted once. Handles are 16-bit, never 0, given on first
// sight and kept for the table's life; once all 65535 are given, a handle whose module is not loaded now is
// given again (a module for which none is left is missing from the walk). Not safe for use from several
// threads at once.
class ModuleTable {
public:
    ModuleTable();

    // Describes the machine as `others` and `program` show it: every process of both lists, where
    // `program` holds the started program's own processes. Before the first refresh the table is empty.
    void refresh(const std::vector<ProcessModules>& others, const std::vector<ProcessModules>& program = {});

    // The modules of the last refresh, in the order of their first sighting over the table's life. The name
    // is the file's name; for a module that was some process's executable when it was first named, the file
    // name up to its first dot ("notepad.exe" -> "notepad"). A name that another loaded file has already
    // (letter case of a to z aside) gets " (2)", " (3)" ... after it; a module keeps its name while it stays
    // loaded, so a namesake that comes later never renames it.
    const std::vector<ModuleEntry>& modules() const { return *m_modules; }
    std::shared_ptr<const std::vector<ModuleEntry>> sharedModules() const { return m_modules; }

    // One record per process whose executable is a module, by ascending id (others before the program's
    // processes where ids are equal); no task is listed whose module is the executable of one of the
    // program's processes: that module belongs to the program, whoever else runs it.
    const std::vector<TaskEntry>& tasks() const { return *m_tasks; }
    std::shared_ptr<const std::vector<TaskEntry>> sharedTasks() const { return m_tasks; }

    // The handle of the module loaded from the file at the full path `path` (letter case aside); 0 when
    // none is loaded now.
    std::uint16_t handleOfPath(const std::string& path) const;
    // The number of processes of the last refresh that have the module loaded; 0 when it is not loaded.
    int usageOf(std::uint16_t handle) const;

private:
    struct Slot {
        std::string key;
        std::uint64_t firstSight = 0;
        std::uint64_t lastSeen = 0; // the refresh that last saw it loaded
        int usage = 0;              // processes of that refresh that have it
        std::string path;           // as the first process of that refresh spelt it
        bool named = false;
        std::string name;
    };

    // The handle of the file, given now when it has none; 0 when no handle is free.
    std::uint16_t handleFor(const std::string& key);
    bool loadedNow(std::uint16_t handle) const;
    void nameSlot(std::uint16_t handle, bool executable);
    void forgetName(std::uint16_t handle);

    std::shared_ptr<const std::vector<ModuleEntry>> m_modules;
    std::shared_ptr<const std::vector<TaskEntry>> m_tasks;
    std::unordered_map<std::string, std::uint16_t> m_handles; // by PathKey
    std::vector<Slot> m_slots;                                // index = handle; [0] unused
    std::uint16_t m_reuseFrom = 1;                            // where the search for a free handle goes on
    std::uint64_t m_refresh = 0;
    std::uint64_t m_sightings = 0;
    kit::UniqueNames m_names;
};

} // namespace tambrix::platform::windows
