#include "platform/linux/proc/ModuleTable.h"

#include "platform/kit/ExecutableModuleName.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::size_t HandleCount = std::numeric_limits<std::uint16_t>::max(); // 1 .. 65535

// Past this many remembered files, those that are neither loaded nor hold a handle are forgotten (they are
// classified again should they come back).
constexpr std::size_t KnownLimit = 4 * HandleCount;

// Module names are cut to 255 bytes by the survey; a unique name must stay unique after that.
constexpr std::size_t NameLimit = 255;

constexpr std::string_view DeletedMark = " (deleted)";

// Files of other kinds get no handle but stay in m_known, so they are not classified again at each
// refresh.
bool isModuleKind(ExecutableKind kind) {
    return kind == ExecutableKind::Elf || kind == ExecutableKind::Pe;
}

// "/usr/lib/libc.so.6" gives "libc.so.6"; a path without a slash is returned whole. The result is
// a view into the argument.
std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// A deleted file's path may now lead to a different file, so its map_files entry, which opens the
// mapped inode itself, is tried first. Once that opens, its answer stands, even if it is Other.
ExecutableKind ClassifyMappedFile(const MappedFile& file) {
    if (file.deleted && !file.mapFile.empty()) {
        const int fd = ::open(file.mapFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            const ExecutableKind kind = ClassifyExecutable(fd);
            ::close(fd);
            return kind;
        }
    }
    return ClassifyExecutable(file.path);
}

// Slot 0 exists from the start as the list anchor, linked to itself. Both lists start as empty
// vectors rather than null, so modules() and tasks() can be dereferenced before the first refresh.
ModuleTable::ModuleTable(ProcScanner scanner, Classifier classify)
    : m_scanner(std::move(scanner)),
      m_classify(classify ? std::move(classify) : Classifier(ClassifyMappedFile)),
      m_modules(std::make_shared<const std::vector<ModuleEntry>>()),
      m_tasks(std::make_shared<const std::vector<TaskEntry>>()), m_slots(1), m_names(NameLimit),
      m_deletedPaths(std::string::npos) {}

void ModuleTable::refresh() {
    refresh(m_scanner.scan());
}

void ModuleTable::refresh(ProcScan scan) {
    m_scan = std::move(scan);
    ++m_refresh;

    std::vector<std::uint16_t> loaded;
    for (std::size_t index = 0; index < m_scan.files.size(); ++index) {
        const MappedFile& file = m_scan.files[index];
        if (!file.executable)
            continue;
        const FileIdentity id = file.identity();
        Known& known = m_known[id];
        // A lastSeen of 0 marks an entry that the lookup above has just created, as the counter is
        // at least 1 here. A changed path also forces a new judgement, since an inode number can
        // be reused.
        if (known.lastSeen == 0 || known.path != file.path) {
            known.kind = m_classify(file);
            known.path = file.path;
        }
        known.lastSeen = m_refresh;
        if (!isModuleKind(known.kind))
            continue;
        if (const std::uint16_t handle = handleFor(id, known, index))
            loaded.push_back(handle);
    }

    std::vector<std::uint16_t> taskModules;
    std::vector<std::uint16_t> programImages;
    taskModules.reserve(m_scan.processes.size());
    for (const ProcessInfo& process : m_scan.processes) {
        if (process.exeInode == 0)
            continue;
        const auto it = m_known.find(process.exe());
        if (it == m_known.end() || !loadedNow(it->second.handle))
            continue;
        // This stamp must be set before the naming loop below, which uses it to decide whether to
        // cut the name at its first dot.
        m_slots[it->second.handle].executableOf = m_refresh;
        taskModules.push_back(it->second.handle);
        if (process.program)
            programImages.push_back(it->second.handle);
    }
    // Filtering waits until all processes are seen, because a program's process may come after
    // another that runs the same image. With task modules 4, 9, 4 and program image 9, tasks 4, 4
    // remain in pid order.
    if (!programImages.empty()) {
        std::sort(programImages.begin(), programImages.end());
        std::erase_if(taskModules, [&programImages](std::uint16_t handle) {
            return std::binary_search(programImages.begin(), programImages.end(), handle);
        });
    }

    // Handles can be given again, so their numeric order does not show age; firstSight does.
    std::sort(loaded.begin(), loaded.end(), [this](std::uint16_t a, std::uint16_t b) {
        return m_slots[a].firstSight < m_slots[b].firstSight;
    });
    auto modules = std::make_shared<std::vector<ModuleEntry>>();
    modules->reserve(loaded.size());
    for (const std::uint16_t handle : loaded) {
        Slot& slot = m_slots[handle];
        const MappedFile& file = m_scan.files[slot.fileIndex];
        if (!slot.named || slot.namedDeleted != file.deleted)
            nameSlot(handle, file, slot.executableOf == m_refresh);
        // The task loop below finds its module names through this index.
        slot.moduleIndex = modules->size();
        // The usage count saturates instead of wrapping: 70000 processes are reported as 65535,
        // not 4464.
        modules->push_back(ModuleEntry{handle, slot.name,
                                       static_cast<std::uint16_t>(std::min(file.processes, 65535)),
                                       file.deleted ? slot.path : file.path});
    }

    auto tasks = std::make_shared<std::vector<TaskEntry>>();
    tasks->reserve(taskModules.size());
    for (const std::uint16_t handle : taskModules)
        tasks->push_back(TaskEntry{handle, (*modules)[m_slots[handle].moduleIndex].name});
    m_taskOrder.resize(tasks->size());
    for (std::uint32_t index = 0; index < m_taskOrder.size(); ++index)
        m_taskOrder[index] = index;
    // For task modules 7, 3, 7 the order becomes 1, 0, 2. The stable sort keeps tasks of one
    // handle in pid order, and tasksOf() needs this ordering for its binary search.
    std::stable_sort(
        m_taskOrder.begin(), m_taskOrder.end(),
        [&taskModules](std::uint32_t a, std::uint32_t b) { return taskModules[a] < taskModules[b]; });
    m_modules = std::move(modules);
    m_tasks = std::move(tasks);

    if (m_known.size() > KnownLimit)
        std::erase_if(m_known, [this](const auto& entry) {
            // An entry with a handle must stay, because it is the only way from a file's identity
            // back to its slot.
            return entry.second.handle == 0 && entry.second.lastSeen != m_refresh;
        });
}

std::uint16_t ModuleTable::handleFor(const FileIdentity& id, Known& known, std::size_t fileIndex) {
    std::uint16_t handle = known.handle;
    if (handle == 0) {
        // The size counts the anchor, so it equals the next unused handle; the last one given this
        // way is 65535.
        if (m_slots.size() <= HandleCount) {
            handle = static_cast<std::uint16_t>(m_slots.size());
            m_slots.emplace_back();
            // A new slot enters the list as the newest; markSeen below expects it linked.
            linkAsNewest(handle);
        } else {
            handle = m_slots[0].newer; // the slot seen least recently
            // The list is ordered by last sighting, so if even its oldest slot was seen in this
            // refresh, all were.
            if (m_slots[handle].lastSeen == m_refresh)
                return 0; // every handle belongs to a module loaded now
            const auto previous = m_known.find(m_slots[handle].id);
            if (previous != m_known.end())
                previous->second.handle = 0;
            forgetName(handle);
        }
        // Taken only now, since emplace_back() above may move the slots and invalidate earlier
        // references.
        Slot& slot = m_slots[handle];
        slot.id = id;
        slot.firstSight = ++m_sightings;
        slot.executableOf = 0;
        known.handle = handle;
    }
    Slot& slot = m_slots[handle];
    slot.lastSeen = m_refresh;
    slot.fileIndex = fileIndex;
    markSeen(handle);
    return handle;
}

void ModuleTable::nameSlot(std::uint16_t handle, const MappedFile& file, bool executable) {
    forgetName(handle);
    Slot& slot = m_slots[handle];
    std::string wanted(baseName(file.path));
    if (executable)
        wanted = std::string(kit::ExecutableModuleName(wanted));
    if (file.deleted)
        wanted += DeletedMark;
    const auto inUse = [this](std::uint16_t holder) { return loadedNow(holder); };
    std::uint16_t displaced = 0;
    slot.name = m_names.claim(handle, wanted, inUse, displaced);
    if (displaced != 0)
        forgetName(displaced);
    if (file.deleted) {
        // Two deleted files of one path (a library upgraded twice under a running process) need two paths.
        slot.path = m_deletedPaths.claim(handle, file.path + std::string(DeletedMark), inUse, displaced);
        if (displaced != 0)
            forgetName(displaced);
    }
    slot.named = true;
    slot.namedDeleted = file.deleted;
}

// Does nothing for an unnamed slot, so it may be called twice for one handle. The names are
// released before being cleared, as release() is given their text.
void ModuleTable::forgetName(std::uint16_t handle) {
    Slot& slot = m_slots[handle];
    if (!slot.named)
        return;
    m_names.release(handle, slot.name);
    if (slot.namedDeleted)
        m_deletedPaths.release(handle, slot.path);
    slot.named = false;
    slot.name.clear();
    slot.path.clear();
}

// With slots 1, 2, 3 from oldest to newest, seeing 1 joins the anchor to 2 and relinks 1 after 3,
// giving 2, 3, 1.
void ModuleTable::markSeen(std::uint16_t handle) {
    const Slot& slot = m_slots[handle];
    if (m_slots[0].older == handle)
        return; // already the newest
    m_slots[slot.older].newer = slot.newer;
    m_slots[slot.newer].older = slot.older;
    linkAsNewest(handle);
}

void ModuleTable::linkAsNewest(std::uint16_t handle) {
    Slot& anchor = m_slots[0];
    Slot& slot = m_slots[handle];
    slot.older = anchor.older;
    slot.newer = 0;
    // In an empty list anchor.older is 0, so this line sets the anchor's own newer link and needs
    // no special case.
    m_slots[anchor.older].newer = handle;
    anchor.older = handle;
}

bool ModuleTable::loadedNow(std::uint16_t handle) const {
    // Handle 0 is the anchor, not a module. The test of m_refresh matters before the first
    // refresh, when a zero stamp would equal the counter.
    return handle != 0 && handle < m_slots.size() && m_slots[handle].lastSeen == m_refresh && m_refresh != 0;
}

std::uint16_t ModuleTable::handleOf(const FileIdentity& file) const {
    const auto it = m_known.find(file);
    if (it == m_known.end() || !loadedNow(it->second.handle))
        return 0;
    return it->second.handle;
}

std::uint16_t ModuleTable::handleOfFile(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    if (const std::uint16_t handle = handleOf({info.st_dev, info.st_ino}))
        return handle;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return 0;
    // The deleted flag is tested as well as the path, because a file on disk may really be named
    // with the " (deleted)" ending that deleted modules' paths carry.
    for (const ModuleEntry& module : *m_modules)
        if (module.path == resolved.get() && !m_scan.files[m_slots[module.handle].fileIndex].deleted)
            return module.handle;
    return 0;
}

std::vector<TaskEntry> ModuleTable::tasksOf(std::uint16_t handle) const {
    const std::vector<TaskEntry>& tasks = *m_tasks;
    auto at = std::lower_bound(
        m_taskOrder.begin(), m_taskOrder.end(), handle,
        [&tasks](std::uint32_t index, std::uint16_t value) { return tasks[index].module < value; });
    std::vector<TaskEntry> found;
    for (; at != m_taskOrder.end() && tasks[*at].module == handle; ++at)
        found.push_back(tasks[*at]);
    return found;
}

const MappedFile* ModuleTable::fileOf(std::uint16_t handle) const {
    return loadedNow(handle) ? &m_scan.files[m_slots[handle].fileIndex] : nullptr;
}

} // namespace tambrix::platform::linuxos
