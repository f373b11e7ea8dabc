/*
 * Answers system service calls from a World held in memory instead of from a real machine. File
 * and task lookups go through indexes that are built on first need and dropped when world() was
 * handed out or the data behind them changed. Paths are resolved against the current directory
 * before they are compared, so changing directory also changes what a relative path in the world
 * means. startProgram() adds modules, uses and tasks to the tables, and onDispatch() counts a
 * round and takes out the modules that are due. Walks in progress hold positions in those tables,
 * which removal corrects.
 */
#include "platform/simulated/SimulatedServices.h"

#include "base/AsciiCase.h"
#include "base/Collation.h"
#include "base/RunTimeError.h"
#include "platform/kit/DefaultProfileDirectory.h"
#include "platform/kit/LocalToday.h"
#include "platform/simulated/WindowsPath.h"

#include <algorithm>
#include <unordered_set>

namespace tambrix::platform::simulated {

namespace {

constexpr std::size_t kModuleNameBytes = 10; // szModule of the module and task records
constexpr std::size_t kPathBytes = 255;      // szExePath without its terminating zero

// Walks a vector of the world by position, so that records added between two steps are seen. Its place
// is registered with the services, which move it back when records before it leave the table, so that no
// record is skipped or visited twice.
template <typename Entry, typename Source, typename Convert> class VectorWalk final : public Walk<Entry> {
public:
    VectorWalk(const std::vector<Source>& source, std::vector<std::size_t*>& places, Convert convert)
        : m_source(source), m_places(places), m_convert(convert) {
        // The list holds the address of this object's own counter, which is why the walk cannot be
        // copied and must stay where it was made.
        m_places.push_back(&m_next);
    }
    // Without this, eraseRecords() would later write through a pointer to a walk that is gone.
    ~VectorWalk() override { std::erase(m_places, &m_next); }
    VectorWalk(const VectorWalk&) = delete;
    VectorWalk& operator=(const VectorWalk&) = delete;

    bool next(Entry& entry) override {
        // The size is read anew at each step, so a walk that has returned false goes on if records
        // are appended later.
        if (m_next >= m_source.size())
            return false;
        entry = m_convert(m_source[m_next++]);
        return true;
    }

private:
    const std::vector<Source>& m_source;
    std::vector<std::size_t*>& m_places;
    Convert m_convert;
    std::size_t m_next = 0;
};

template <typename Entry, typename Source, typename Convert>
std::unique_ptr<Walk<Entry>> walkOver(const std::vector<Source>& source, std::vector<std::size_t*>& places,
                                      Convert convert) {
    return std::make_unique<VectorWalk<Entry, Source, Convert>>(source, places, convert);
}

// Erases the records that `leaves` picks and moves every walk's place back by the records erased before it.
template <typename Record, typename Leaves>
void eraseRecords(std::vector<Record>& records, std::vector<std::size_t*>& places, Leaves leaves) {
    std::vector<std::size_t> erased;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (leaves(records[i]))
            erased.push_back(i);
    if (erased.empty())
        return;
    // A place drops by the number of erased positions smaller than itself: with 1 and 3 erased, a
    // place of 3 drops by 1 to 2, where the old record 4 now stands.
    for (std::size_t* place : places)
        *place -=
            static_cast<std::size_t>(std::lower_bound(erased.begin(), erased.end(), *place) - erased.begin());
    // `leaves` runs a second time on the records here and must give the same answers as above, or
    // the places would no longer fit the table.
    std::erase_if(records, leaves);
}

class SimulatedFile final : public OpenedFile {
public:
    explicit SimulatedFile(const WorldFile& file) : m_size(file.size), m_stamp(file.stamp) {}
    std::int64_t length() override { return m_size; }
    std::uint32_t dosStamp() override { return m_stamp; }

private:
    std::int64_t m_size;
    std::uint32_t m_stamp;
};

std::string driveRoot(char letter) {
    return std::string(1, letter) + ":\\";
}

// The folder that holds `path` (absolute and resolved), with its drive; empty for a drive's root.
std::string parentOf(const std::string& path) {
    if (path.size() <= 3)
        return {};
    // A backslash at position 2 belongs to the drive's root and is kept: "C:\APPS" gives "C:\",
    // while "C:\APPS\X.EXE" gives "C:\APPS".
    const std::size_t cut = path.rfind('\\');
    return cut <= 2 ? path.substr(0, 3) : path.substr(0, cut);
}

std::string lastPart(const std::string& path) {
    return path.substr(path.rfind('\\') + 1);
}

// Adds `name` unless a name equal to it but for letter case is there already; the first spelling stays.
void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& known) { return NamesEqualIgnoringCase(known, name); }))
        names.push_back(name);
}

void sortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CollateNames(a, b) < 0; });
}

} // namespace

// The world's current directory is resolved against itself, which writes its drive in upper case
// and drops a trailing backslash: "c:\WINDOWS\" becomes "C:\WINDOWS".
SimulatedServices::SimulatedServices(World world, std::string profileDirectory)
    : m_world(std::move(world)), m_profileDirectory(profileDirectory.empty() ? kit::DefaultProfileDirectory()
                                                                             : std::move(profileDirectory)),
      m_currentDirectory(WindowsPath::resolve(m_world.currentDirectory, m_world.currentDirectory)) {
    m_driveDirectory[m_currentDirectory[0]] = m_currentDirectory;
    indexDueRounds();
    // No round has passed yet, so this takes out modules whose unloadAfterDispatches is 0.
    unloadDueModules();
}

std::string SimulatedServices::resolved(const std::string& path) const {
    return WindowsPath::resolve(path, m_currentDirectory);
}

// Runs before an index is used. The flag is set when world() hands out its reference, so a later
// change needs a new call of world() to be noticed.
void SimulatedServices::noticeWorldChanges() {
    if (!m_worldChanged)
        return;
    m_worldChanged = false;
    m_filesIndexedFor.reset();
    m_tasksIndexed = false;
    indexDueRounds();
}

void SimulatedServices::indexDueRounds() {
    m_dueRounds = {};
    for (const WorldModule& module : m_world.modules)
        if (module.unloadAfterDispatches)
            m_dueRounds.push(*module.unloadAfterDispatches);
}

// The result points into the world's file table and holds until that table changes. An empty path
// is refused first, since it would resolve to the current directory.
const WorldFile* SimulatedServices::fileAt(const std::string& path) {
    if (path.empty())
        return nullptr;
    noticeWorldChanges();
    // Stored paths may be relative, so the index holds for one current directory.
    if (m_filesIndexedFor != m_currentDirectory) {
        m_filesByPath.clear();
        for (std::size_t i = 0; i < m_world.files.size(); ++i)
            m_filesByPath.try_emplace(UpperAscii(resolved(m_world.files[i].path)), i);
        m_filesIndexedFor = m_currentDirectory;
    }
    const auto found = m_filesByPath.find(UpperAscii(resolved(path)));
    return found == m_filesByPath.end() ? nullptr : &m_world.files[found->second];
}

std::unique_ptr<ModuleWalk> SimulatedServices::walkModules() {
    return walkOver<ModuleEntry>(m_world.modules, m_modulePlaces, [](const WorldModule& module) {
        return ModuleEntry{module.handle, module.name.substr(0, kModuleNameBytes), module.usage,
                           module.path.substr(0, kPathBytes)};
    });
}

std::unique_ptr<TaskWalk> SimulatedServices::walkTasks() {
    return walkOver<TaskEntry>(m_world.tasks, m_taskPlaces, [](const WorldTask& task) {
        return TaskEntry{task.module, task.name.substr(0, kModuleNameBytes)};
    });
}

std::vector<TaskEntry> SimulatedServices::tasksOfModule(std::uint16_t handle) {
    noticeWorldChanges();
    if (!m_tasksIndexed) {
        m_tasksByModule.clear();
        for (const WorldTask& task : m_world.tasks)
            m_tasksByModule[task.module].push_back({task.module, task.name.substr(0, kModuleNameBytes)});
        m_tasksIndexed = true;
    }
    const auto found = m_tasksByModule.find(handle);
    return found == m_tasksByModule.end() ? std::vector<TaskEntry>{} : found->second;
}

std::uint16_t SimulatedServices::moduleHandleOf(const std::string& path) {
    if (path.empty())
        return 0;
    const std::string full = resolved(path);
    // Modules without a path are skipped, because an empty one would resolve to the current
    // directory and could match it. Of several matches the first in walk order gives the handle.
    for (const WorldModule& module : m_world.modules)
        if (!module.path.empty() && WindowsPath::same(resolved(module.path), full))
            return module.handle;
    return 0;
}

int SimulatedServices::moduleUsage(std::uint16_t handle) {
    for (const WorldModule& module : m_world.modules)
        if (module.handle == handle)
            return module.usage;
    return 0;
}

StartedProcess SimulatedServices::startProgram(const StartRequest& request) {
    // Recorded before the lookup, so launches() also shows requests for programs the world does
    // not list.
    m_launches.push_back(request);
    const std::string full = resolved(request.path);
    const auto program =
        std::find_if(m_world.programs.begin(), m_world.programs.end(),
                     [&](const WorldProgram& p) { return WindowsPath::same(resolved(p.path), full); });
    if (program == m_world.programs.end())
        return {};
    noticeWorldChanges();
    const WorldProgram start = *program; // the world's vectors change below
    for (const WorldModule& module : start.load) {
        // The count in the world starts at the launch, while the table holds absolute rounds: 2 in
        // a launch at round 5 becomes 7. The change is made to a copy, so a second launch counts
        // from its own round.
        WorldModule loaded = module;
        if (loaded.unloadAfterDispatches) {
            *loaded.unloadAfterDispatches += m_rounds;
            m_dueRounds.push(*loaded.unloadAfterDispatches);
        }
        m_world.modules.push_back(loaded);
    }
    if (!start.use.empty()) {
        // A use counts for the first module of its handle.
        std::unordered_map<std::uint16_t, std::size_t> firstOfHandle;
        for (std::size_t i = 0; i < m_world.modules.size(); ++i)
            firstOfHandle.try_emplace(m_world.modules[i].handle, i);
        for (const WorldUse& use : start.use) {
            if (const auto found = firstOfHandle.find(use.handle); found != firstOfHandle.end()) {
                WorldModule& module = m_world.modules[found->second];
                // The sum is capped at 65535, the most the 16-bit field holds: 65530 plus 10 gives
                // 65535 instead of wrapping to 4.
                module.usage =
                    static_cast<std::uint16_t>(std::min<unsigned>(0xFFFF, module.usage + use.count));
            }
        }
    }
    if (!start.tasks.empty()) {
        m_world.tasks.insert(m_world.tasks.end(), start.tasks.begin(), start.tasks.end());
        m_tasksIndexed = false;
    }
    // A module just loaded with a count of 0 is due in this same round and leaves before the call
    // returns.
    unloadDueModules();
    return {};
}

// Hidden and system files count as absent here, though openForReading() and versionData() still
// find them.
bool SimulatedServices::fileExists(const std::string& path) {
    const WorldFile* file = fileAt(path);
    return file && !file->hidden && !file->system;
}

std::unique_ptr<OpenedFile> SimulatedServices::openForReading(const std::string& path) {
    const WorldFile* file = fileAt(path);
    if (!file)
        throw InOutError(InOutError::FileNotFound);
    if (file->unreadable)
        throw InOutError(InOutError::AccessDenied);
    return std::make_unique<SimulatedFile>(*file);
}

std::vector<std::uint8_t> SimulatedServices::versionData(const std::string& path) {
    const WorldFile* file = fileAt(path);
    if (!file || file->unreadable)
        return {};
    return file->version;
}

CalendarDate SimulatedServices::today() {
    if (!m_world.today)
        return kit::LocalToday();
    // The text must have the form YYYY-MM-DD, since the parts are cut at fixed positions:
    // "1992-04-06" gives 1992, 4 and 6.
    CalendarDate date;
    date.year = std::stoi(m_world.today->substr(0, 4));
    date.month = std::stoi(m_world.today->substr(5, 2));
    date.day = std::stoi(m_world.today->substr(8, 2));
    return date;
}

void SimulatedServices::selectDrive(char letter) {
    letter = UpperAscii(letter);
    if (std::find(m_world.drives.begin(), m_world.drives.end(), letter) == m_world.drives.end())
        return;
    // Saved before the switch, so coming back to this drive finds the directory it was left in; a
    // drive not visited before starts at its root.
    m_driveDirectory[m_currentDirectory[0]] = m_currentDirectory;
    const auto known = m_driveDirectory.find(letter);
    m_currentDirectory = known != m_driveDirectory.end() ? known->second : driveRoot(letter);
}

void SimulatedServices::changeDirectory(const std::string& path) {
    // A path on another drive is taken from that drive's own current directory.
    std::string base = m_currentDirectory;
    if (path.size() >= 2 && path[1] == ':') {
        const char drive = UpperAscii(path.substr(0, 1))[0];
        const auto known = m_driveDirectory.find(drive);
        base = known != m_driveDirectory.end() ? known->second : driveRoot(drive);
    }
    const std::string full = WindowsPath::resolve(path, base);
    const char drive = full[0];
    if (std::find(m_world.drives.begin(), m_world.drives.end(), drive) == m_world.drives.end())
        throw InOutError(InOutError::InvalidFileName);
    const bool known =
        full.size() == 3 || std::any_of(m_world.directories.begin(), m_world.directories.end(),
                                        [&](const std::string& directory) {
                                            return WindowsPath::same(resolved(directory), full);
                                        });
    if (!known)
        throw InOutError(InOutError::InvalidFileName);
    // Reached only after both checks have passed, so a refused change leaves the current directory
    // as it was.
    m_driveDirectory[drive] = full;
    m_currentDirectory = full;
}

// The letter is compared as it stands and must be upper case. The current drive counts even when
// the world's list leaves it out.
bool SimulatedServices::hasDrive(char letter) const {
    return std::find(m_world.drives.begin(), m_world.drives.end(), letter) != m_world.drives.end() ||
           letter == m_currentDirectory[0];
}

std::vector<char> SimulatedServices::drives() {
    std::vector<char> letters;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (hasDrive(letter))
            letters.push_back(letter);
    return letters;
}

std::optional<FolderListing> SimulatedServices::listFolder(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    FolderListing listing;
    listing.path = resolved(path);
    if (!hasDrive(listing.path[0]))
        return std::nullopt;
    bool found = listing.path.size() == 3;
    // Every folder above a known path exists; the one right below the listed folder is listed, unless it
    // is the known file itself.
    const auto walkUp = [&](const std::string& known, bool isFile) {
        // For "C:\A\B\C" and a listing of "C:\A", the walk stops with `child` at "C:\A\B" and adds
        // "B". The climb ends when parentOf() gives an empty text for the root.
        for (std::string child = known, parent = parentOf(known); !parent.empty();
             child = parent, parent = parentOf(parent)) {
            if (NamesEqualIgnoringCase(parent, listing.path)) {
                found = true;
                // `child` still equals `known` on the first step, where a file lies directly in
                // the listed folder: that proves the folder exists but adds no subfolder.
                if (!isFile || child != known)
                    addOnce(listing.folders, lastPart(child));
                return;
            }
        }
    };
    for (const std::string& directory : m_world.directories) {
        const std::string full = resolved(directory);
        found = found || NamesEqualIgnoringCase(full, listing.path);
        walkUp(full, false);
    }
    // Of files with equal paths the first counts, as for fileExists().
    std::vector<std::string> seenFiles;
    for (const WorldFile& file : m_world.files) {
        const std::string full = resolved(file.path);
        walkUp(full, true);
        if (!NamesEqualIgnoringCase(parentOf(full), listing.path))
            continue;
        // The list grows only for a new name. Hidden and system files are entered too, so one that
        // comes first keeps a later file of the same path out of the listing.
        const std::size_t seen = seenFiles.size();
        addOnce(seenFiles, lastPart(full));
        if (seenFiles.size() > seen && !file.hidden && !file.system)
            listing.files.push_back(lastPart(full));
    }
    if (!found)
        return std::nullopt;
    sortNames(listing.folders);
    sortNames(listing.files);
    return listing;
}

void SimulatedServices::unloadDueModules() {
    // Most rounds unload nothing: only the earliest due round is looked at then.
    noticeWorldChanges();
    if (m_dueRounds.empty() || m_dueRounds.top() > m_rounds)
        return;
    while (!m_dueRounds.empty() && m_dueRounds.top() <= m_rounds)
        m_dueRounds.pop();
    const auto due = [&](const WorldModule& module) {
        return module.unloadAfterDispatches && *module.unloadAfterDispatches <= m_rounds;
    };
    // Tasks know their module by handle alone, so the handles are gathered while the modules are
    // still in the table.
    std::unordered_set<std::uint16_t> gone;
    for (const WorldModule& module : m_world.modules)
        if (due(module))
            gone.insert(module.handle);
    if (gone.empty())
        return;
    eraseRecords(m_world.tasks, m_taskPlaces,
                 [&](const WorldTask& task) { return gone.contains(task.module); });
    eraseRecords(m_world.modules, m_modulePlaces, due);
    m_tasksIndexed = false;
}

void SimulatedServices::onDispatch() {
    // Counted first, so a module with a count of 1 leaves in the first round, and the callback
    // sees the tables after the removal.
    ++m_rounds;
    unloadDueModules();
    if (m_onDispatch)
        m_onDispatch(m_rounds);
}

} // namespace tambrix::platform::simulated
