/*
 * Gives the files that processes have loaded lasting 16-bit handles and builds the module and task
 * lists from them. A refresh first marks the files that already have handles, then gives handles
 * to new files while it counts usage, and only then names modules and publishes both lists. The
 * slots tie these steps together: a slot counts as loaded when its lastSeen equals the current
 * refresh number and its usage is above zero. Lookups by path or handle apply the same test, so
 * they answer for the latest refresh.
 */
#include "platform/windows/ModuleTable.h"

#include "platform/kit/ExecutableModuleName.h"
#include "platform/windows/PathKey.h"

#include <algorithm>
#include <limits>

namespace tambrix::platform::windows {

namespace {

constexpr std::size_t kHandleCount = std::numeric_limits<std::uint16_t>::max(); // 1 .. 65535

// Module names are cut to 255 bytes by the survey; a unique name must stay unique after that.
constexpr std::size_t kNameLimit = 255;

std::string_view fileName(std::string_view path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

struct Task {
    std::uint32_t pid = 0;
    bool program = false;
    std::uint16_t handle = 0;
};

} // namespace

// Slot 0 exists from the start so that 0 can mean no handle, and both lists start as empty vectors
// so that modules() and tasks() have something to dereference before the first refresh.
ModuleTable::ModuleTable()
    : m_modules(std::make_shared<const std::vector<ModuleEntry>>()),
      m_tasks(std::make_shared<const std::vector<TaskEntry>>()), m_slots(1), m_names(kNameLimit) {}

void ModuleTable::refresh(const std::vector<ProcessModules>& others,
                          const std::vector<ProcessModules>& program) {
    ++m_refresh;
    struct Keyed {
        const ProcessModules* process;
        bool program;
        std::vector<std::string> keys; // of its modules
        std::string executable;
    };
    std::vector<Keyed> processes;
    processes.reserve(others.size() + program.size());
    for (const auto* list : {&others, &program})
        for (const ProcessModules& process : *list) {
            Keyed keyed{&process, list == &program, {}, PathKey(process.executable)};
            keyed.keys.reserve(process.modules.size());
            for (const std::string& module : process.modules)
                keyed.keys.push_back(PathKey(module));
            processes.push_back(std::move(keyed));
        }

    // Files that hold a handle already keep it; only then are handles of files no longer loaded given to
    // new files, so no file that is loaded now loses its handle to another.
    for (const Keyed& keyed : processes)
        for (const std::string& key : keyed.keys)
            if (const auto known = m_handles.find(key); known != m_handles.end())
                m_slots[known->second].lastSeen = m_refresh;
    // Usage restarts only for files seen in this refresh. The others keep an old count, so usage
    // means nothing until lastSeen has been compared, as loadedNow does.
    for (std::size_t handle = 1; handle < m_slots.size(); ++handle)
        if (m_slots[handle].lastSeen == m_refresh)
            m_slots[handle].usage = 0;

    std::vector<std::uint16_t> loaded;
    std::vector<Task> tasks;
    std::vector<std::uint16_t> executables;
    std::vector<std::uint16_t> programImages;
    for (const Keyed& keyed : processes) {
        std::vector<std::uint16_t> counted; // each process counts once for a module it lists twice
        for (std::size_t index = 0; index < keyed.keys.size(); ++index) {
            const std::uint16_t handle = handleFor(keyed.keys[index]);
            if (handle == 0 || std::find(counted.begin(), counted.end(), handle) != counted.end())
                continue;
            counted.push_back(handle);
            // The reference is taken after handleFor, which may grow m_slots and move its
            // elements.
            Slot& slot = m_slots[handle];
            if (slot.usage == 0) {
                slot.path = keyed.process->modules[index];
                loaded.push_back(handle);
            }
            ++slot.usage;
        }
        // A process gets a task only when its executable is among the modules counted so far, so
        // one whose executable got no handle is left out.
        const auto executable = m_handles.find(keyed.executable);
        if (keyed.executable.empty() || executable == m_handles.end() || !loadedNow(executable->second))
            continue;
        tasks.push_back({keyed.process->pid, keyed.program, executable->second});
        executables.push_back(executable->second);
        if (keyed.program)
            programImages.push_back(executable->second);
    }
    std::sort(executables.begin(), executables.end());

    // A reused handle gets a new firstSight, so its file sorts as a newcomer and not at the place
    // of the file that had the handle before.
    std::sort(loaded.begin(), loaded.end(), [this](std::uint16_t a, std::uint16_t b) {
        return m_slots[a].firstSight < m_slots[b].firstSight;
    });
    auto modules = std::make_shared<std::vector<ModuleEntry>>();
    modules->reserve(loaded.size());
    // Naming waits until every process is counted. loadedNow is false while a slot's usage is
    // still 0, so naming any earlier could take a loaded file's name for a free one.
    for (const std::uint16_t handle : loaded) {
        if (!m_slots[handle].named)
            nameSlot(handle, std::binary_search(executables.begin(), executables.end(), handle));
        const Slot& slot = m_slots[handle];
        modules->push_back(ModuleEntry{handle, slot.name,
                                       static_cast<std::uint16_t>(std::min(slot.usage, 65535)), slot.path});
    }

    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.pid < b.pid; });
    auto taskEntries = std::make_shared<std::vector<TaskEntry>>();
    // The program's own tasks drop out here too, since each of their handles is in programImages.
    for (const Task& task : tasks)
        if (std::find(programImages.begin(), programImages.end(), task.handle) == programImages.end())
            taskEntries->push_back(TaskEntry{task.handle, m_slots[task.handle].name});
    // New vectors replace the old ones instead of changing them, so a caller that holds an earlier
    // sharedModules() or sharedTasks() result keeps an unchanged list.
    m_modules = std::move(modules);
    m_tasks = std::move(taskEntries);
}

std::uint16_t ModuleTable::handleFor(const std::string& key) {
    if (const auto known = m_handles.find(key); known != m_handles.end())
        return known->second;
    std::uint16_t handle = 0;
    // The size counts slot 0, so it is also the next unused handle: 1 at first and 65535 for the
    // last one, after which the size is 65536 and handles are reused.
    if (m_slots.size() <= kHandleCount) {
        handle = static_cast<std::uint16_t>(m_slots.size());
        m_slots.emplace_back();
    } else {
        // Every handle has been given: the next one whose module is not loaded now goes to this file.
        for (std::size_t tried = 0; tried < kHandleCount && handle == 0; ++tried) {
            // The search goes on after the last candidate and wraps from 65535 to 1, so one round
            // tries each handle once.
            const std::uint16_t candidate = m_reuseFrom;
            m_reuseFrom = static_cast<std::uint16_t>(m_reuseFrom == kHandleCount ? 1 : m_reuseFrom + 1);
            if (m_slots[candidate].lastSeen != m_refresh)
                handle = candidate;
        }
        if (handle == 0)
            return 0;
        // Both calls read the old slot, its name and its key, so they must come before the slot is
        // reset.
        forgetName(handle);
        m_handles.erase(m_slots[handle].key);
        m_slots[handle] = Slot{};
    }
    Slot& slot = m_slots[handle];
    slot.key = key;
    slot.firstSight = ++m_sightings;
    slot.lastSeen = m_refresh;
    m_handles.emplace(key, handle);
    return handle;
}

bool ModuleTable::loadedNow(std::uint16_t handle) const {
    return handle != 0 && handle < m_slots.size() && m_slots[handle].lastSeen == m_refresh &&
           m_slots[handle].usage > 0;
}

void ModuleTable::nameSlot(std::uint16_t handle, bool executable) {
    Slot& slot = m_slots[handle];
    std::string_view wanted = fileName(slot.path);
    if (executable)
        wanted = kit::ExecutableModuleName(wanted);
    std::uint16_t displaced = 0;
    slot.name = m_names.claim(
        handle, wanted, [this](std::uint16_t holder) { return loadedNow(holder); }, displaced);
    slot.named = true;
    if (displaced != 0) {
        // The file that had the name is no longer loaded; it is named anew should it come back.
        m_slots[displaced].named = false;
        m_slots[displaced].name.clear();
    }
}

void ModuleTable::forgetName(std::uint16_t handle) {
    Slot& slot = m_slots[handle];
    if (!slot.named)
        return;
    m_names.release(handle, slot.name);
    slot.named = false;
    slot.name.clear();
}

std::uint16_t ModuleTable::handleOfPath(const std::string& path) const {
    const auto known = m_handles.find(PathKey(path));
    return known != m_handles.end() && loadedNow(known->second) ? known->second : 0;
}

int ModuleTable::usageOf(std::uint16_t handle) const {
    return loadedNow(handle) ? m_slots[handle].usage : 0;
}

} // namespace tambrix::platform::windows
