/*
 * Answers questions about running modules, tasks and version data on Linux. scan() refreshes the
 * process table, then replaces the module and task snapshots and the set of deleted paths; walks
 * read those snapshots, and file queries consult the deleted paths. File kinds judged by the table
 * are remembered in m_kinds, so that a later version query can pick its reader without classifying
 * the file again. A module walk scans anew each time, while a task walk reuses the last scan.
 */
#include "survey/platform/linux/LinuxServices.h"

#include "survey/platform/DefaultProfileDirectory.h"
#include "survey/platform/LocalToday.h"
#include "survey/platform/linux/ExecutableKind.h"
#include "survey/platform/linux/ImageFile.h"
#include "survey/platform/linux/LanguageId.h"
#include "survey/platform/linux/LinuxFile.h"
#include "survey/platform/linux/LocaleIntl.h"
#include "survey/platform/linux/NeVersionResource.h"
#include "survey/platform/linux/PackageVersionData.h"
#include "survey/platform/linux/PeVersionResource.h"

#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The wait for a running copy asks for its usage after every four dispatch rounds; each answer is a scan
// of every process, so answers are paced to keep that wait from spinning.
constexpr auto kUsagePace = std::chrono::milliseconds(50);

// A configured directory wins, then XDG_CACHE_HOME if it is absolute, then HOME. With
// XDG_CACHE_HOME=cache and HOME=/root the relative value is passed over and the result is
// /root/.cache/tambrix; without HOME it lies under the current directory.
std::string cacheDirectory(const std::string& configured) {
    if (!configured.empty())
        return configured;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::string(cache) + "/tambrix";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/tambrix";
}

// The first variable that is set and not empty decides, in the usual POSIX order of precedence; an
// empty LC_ALL therefore does not hide LANG.
std::uint16_t userLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return LanguageIdForLocale(value);
    return LanguageIdForLocale("C");
}

// Walks the records of one scan; the walk shares them, so a task walk per module copies nothing.
template <typename Entry>
class SnapshotWalk final : public Walk<Entry> {
public:
    explicit SnapshotWalk(std::shared_ptr<const std::vector<Entry>> entries) : m_entries(std::move(entries)) {}
    // At the end `entry` is left untouched, and further calls keep returning false.
    bool next(Entry& entry) override {
        if (m_next >= m_entries->size())
            return false;
        entry = (*m_entries)[m_next++];
        return true;
    }

private:
    // Keeps these records alive and unchanged when a later scan puts new vectors in place, so a
    // walk in progress is not disturbed.
    std::shared_ptr<const std::vector<Entry>> m_entries;
    std::size_t m_next = 0;
};

} // namespace

// The other initializers read m_options, and m_intl reads m_profileDirectory, so the class must
// declare them in that order. The callback holds `this`, so the object must stay at its address
// while m_table can call it.
LinuxServices::LinuxServices(LinuxOptions options)
    : m_options(std::move(options)), m_table(ProcScanner(m_options.procRoot, m_options.processes),
              [this](const MappedFile& file) {
                  const ExecutableKind kind = ClassifyMappedFile(file);
                  // The path of a deleted file may by now name a different file, so its kind is
                  // not remembered under that path.
                  if (!file.deleted)
                      m_kinds[file.path] = {file.device, file.inode, kind};
                  return kind;
              }),
      m_packages(m_options.dpkgRoot, m_options.fileSystemRoot, cacheDirectory(m_options.cacheDirectory)),
      m_profileDirectory(m_options.profileDirectory.empty() ? DefaultProfileDirectory() : m_options.profileDirectory),
      m_intl(ReadIntlSettings(m_profileDirectory)), m_userLanguage(userLanguage()) {}

void LinuxServices::scan() {
    m_table.refresh();
    // Taken after the refresh, so the pace in moduleUsage counts from the end of a scan, however
    // long it took.
    m_lastScan = std::chrono::steady_clock::now();
    m_modules = std::make_shared<const std::vector<ModuleEntry>>(m_table.modules());
    m_tasks = std::make_shared<const std::vector<TaskEntry>>(m_table.tasks());
    std::set<std::string> live;
    m_deletedPaths.clear();
    for (const ModuleEntry& module : m_table.modules()) {
        const MappedFile* file = m_table.fileOf(module.handle);
        if (file && file->deleted)
            m_deletedPaths.insert(file->path);
        else
            live.insert(module.path);
    }
    // A path can be in both sets: after an upgrade an old process still maps the deleted library
    // while a new one maps its replacement. The live file wins, so the path stays readable.
    for (const std::string& path : live)
        m_deletedPaths.erase(path);
}

std::unique_ptr<ModuleWalk> LinuxServices::walkModules() {
    scan();
    return std::make_unique<SnapshotWalk<ModuleEntry>>(m_modules);
}

std::unique_ptr<TaskWalk> LinuxServices::walkTasks() {
    // When the options name particular processes, the task walk has no entries. It still gets an
    // empty vector rather than a null pointer, because next() dereferences it.
    if (!m_options.processes.empty())
        return std::make_unique<SnapshotWalk<TaskEntry>>(std::make_shared<const std::vector<TaskEntry>>());
    // Served from the scan of the module walk in progress, so each walk reads every maps file once.
    if (m_lastScan == std::chrono::steady_clock::time_point{})
        scan();
    return std::make_unique<SnapshotWalk<TaskEntry>>(m_tasks);
}

std::uint16_t LinuxServices::moduleHandleOf(const std::string& path) {
    // A program that is in memory runs as some process's executable; only then is a whole scan needed to
    // name its module. (A program mapped only as a library of another process is not waited for.)
    struct stat info {};
    // Device and inode identify the file, so a symbolic link or another spelling of the path
    // matches too. The result is 0 when the file is missing or no process runs it.
    if (::stat(path.c_str(), &info) != 0 ||
        !ProcScanner(m_options.procRoot).anyProcessRuns(info.st_dev, info.st_ino))
        return 0;
    scan();
    return m_table.handleOfFile(path);
}

int LinuxServices::moduleUsage(std::uint16_t handle) {
    const auto since = std::chrono::steady_clock::now() - m_lastScan;
    // A scan that ended 20 ms ago makes this call sleep for another 30 ms. Before the first scan
    // the difference is large and nothing waits.
    if (since < kUsagePace)
        std::this_thread::sleep_for(kUsagePace - since);
    scan();
    const MappedFile* file = m_table.fileOf(handle);
    // The handle is looked up after the new scan, so it must keep its meaning across refreshes;
    // one without a file counts as unused.
    return file ? file->processes : 0;
}

// The show command has no effect here. The callback lets messages be dispatched from within the
// launch.
void LinuxServices::startProgram(const std::string& path, ShowCommand) {
    m_lastPid = LaunchProgram(path, m_options.launch, [this] { dispatchMessages(); });
}

StartObstacle LinuxServices::startObstacle(const std::string& path) {
    // A Windows program goes to wine and needs no execute permission of its own.
    const ExecutableKind kind = ClassifyExecutable(path);
    if (kind == ExecutableKind::Pe || kind == ExecutableKind::Ne)
        return FindOnPath("wine").empty() ? StartObstacle::NoWine : StartObstacle::None;
    // Everything else, including scripts and files that cannot be read, is judged by execute
    // permission alone; a missing file also comes out as NotExecutable.
    return ::access(path.c_str(), X_OK) == 0 ? StartObstacle::None : StartObstacle::NotExecutable;
}

// A path known only from a deleted mapping counts as missing until the next scan, even if a new
// file has taken its name, since that file is not the one in memory.
bool LinuxServices::fileExists(const std::string& path) {
    return !m_deletedPaths.contains(path) && RegularFileExists(path);
}

std::unique_ptr<OpenedFile> LinuxServices::openForReading(const std::string& path) { return OpenLinuxFile(path); }

std::vector<std::uint8_t> LinuxServices::versionData(const std::string& path) {
    if (m_deletedPaths.contains(path))
        return {};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // Creates the slot on first use; the test below then decides whether its content can be
    // served.
    CachedVersion& cached = m_versions[path];
    // Seconds and nanoseconds are joined in one number, 2 s and 5 ns giving 2000000005, so two
    // writes within the same second can still be told apart.
    const std::int64_t modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Any difference in identity, time or size means a new read. A time of 0 never counts as
    // cached, so a file stamped exactly at the epoch is read on each call.
    if (cached.device != info.st_dev || cached.inode != info.st_ino || cached.modified != modified ||
        cached.size != info.st_size || cached.modified == 0) {
        // Empty results are stored as well, which saves parsing an unchanged file without version
        // data again.
        cached = {info.st_dev, info.st_ino, modified, info.st_size, readVersionData(path, info.st_dev, info.st_ino)};
    }
    return cached.data;
}

std::vector<std::uint8_t> LinuxServices::readVersionData(const std::string& path, std::uint64_t device,
                                                         std::uint64_t inode) {
    const auto judged = m_kinds.find(path);
    // A remembered kind holds only for the same device and inode; a file replaced since the scan
    // is classified afresh.
    const bool known = judged != m_kinds.end() && judged->second.device == device && judged->second.inode == inode;
    switch (known ? judged->second.kind : ClassifyExecutable(path)) {
    case ExecutableKind::Pe: return ReadPeVersionResource(ImageFile(path), m_userLanguage);
    case ExecutableKind::Ne: return ReadNeVersionResource(ImageFile(path));
    case ExecutableKind::Elf:
        // An ELF file gets its version data from the package that lists it, and none when no
        // package does.
        if (const auto facts = m_packages.ownerOf(path))
            return MakePackageVersionData(*facts);
        return {};
    case ExecutableKind::Other: return {};
    }
    return {};
}

void LinuxServices::today(int& year, int& month, int& day) {
    LocalToday(year, month, day);
}

void LinuxServices::changeDirectory(const std::string& path) { ChangeDirectory(path); }

} // namespace tambrix::platform::linuxos
