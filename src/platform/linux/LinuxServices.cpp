#include "platform/linux/LinuxServices.h"

#include "platform/images/NeVersionResource.h"
#include "platform/images/PeVersionResource.h"
#include "platform/kit/DefaultProfileDirectory.h"
#include "platform/kit/LocalToday.h"
#include "platform/kit/SnapshotWalk.h"
#include "platform/linux/LinuxFile.h"
#include "platform/linux/LocaleIntl.h"
#include "platform/linux/OsRelease.h"
#include "platform/linux/launch/ProgramEnd.h"
#include "platform/linux/packages/PackageVersionData.h"
#include "platform/linux/packages/ShippedDigest.h"
#include "platform/linux/proc/ExecutableKind.h"
#include "platform/linux/proc/RunningProcesses.h"
#include "platform/linux/resources/ImageFile.h"
#include "platform/linux/resources/LanguageId.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tambrix::platform::linuxos {

namespace {

// Each answer of moduleUsage is a scan of every process, so answers are paced to keep a caller that polls
// it from spinning. (A Linux check never waits for a running copy: decision D40 of docs/decisions.md.)
constexpr auto kUsagePace = std::chrono::milliseconds(50);

// How old the scan of the test for a running copy may be for the before snapshot to walk it.
constexpr auto kReuseAge = std::chrono::milliseconds(500);

std::uint16_t userLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return LanguageIdForLocale(value);
    return LanguageIdForLocale("C");
}

} // namespace

std::string CacheDirectory(const std::string& configured) {
    if (!configured.empty())
        return configured;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::string(cache) + "/tambrix";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.cache/tambrix";
}

LinuxServices::LinuxServices(LinuxOptions options)
    : m_options(std::move(options)),
      m_table(ProcScanner(m_options.procRoot, m_options.processes),
              [this](const MappedFile& file) {
                  const ExecutableKind kind = m_kindCache.kindOf(file, ClassifyMappedFile);
                  if (!file.deleted)
                      m_kinds[file.path] = {file.identity(), kind};
                  return kind;
              }),
      m_packages(m_options.dpkgRoot, m_options.fileSystemRoot, CacheDirectory(m_options.cacheDirectory)),
      m_kindCache(CacheDirectory(m_options.cacheDirectory),
                  CacheDirectory(m_options.cacheDirectory) + '/' + KindCacheFileName),
      m_profileDirectory(m_options.profileDirectory.empty() ? kit::DefaultProfileDirectory()
                                                            : m_options.profileDirectory),
      m_intl(ReadIntlSettings(m_profileDirectory)), m_userLanguage(userLanguage()),
      m_digests(CacheDirectory(m_options.cacheDirectory), DigestCacheFileName) {}

LinuxServices::~LinuxServices() {
    m_kindCache.save();
    m_digests.save();
}

void LinuxServices::scan(bool live) {
    if (live || !m_view)
        m_table.refresh();
    else
        m_table.refresh(programViewScan());
    m_lastScan = std::chrono::steady_clock::now();
    m_modules = m_table.sharedModules();
    m_tasks = m_table.sharedTasks();
    m_replaced.clear();
    for (const ModuleEntry& module : m_table.modules())
        if (const MappedFile* file = m_table.fileOf(module.handle); file && file->deleted)
            m_replaced.emplace(module.path, file->mapFile);
}

ProcScan LinuxServices::programViewScan() {
    ProgramView& view = *m_view;
    // The program's processes: its session as it is now, and every process the watch followed, running or
    // ended; each is added once, with what it maps now (while it runs) and every look the watch took of it.
    std::vector<ExitWatch::Capture> captures;
    std::vector<int> pids = m_table.scanner().sessionMembers(view.pid, view.before.processes);
    if (view.watch) {
        captures = view.watch->captures();
        const std::vector<int> followed = view.watch->runningProcesses();
        pids.insert(pids.end(), followed.begin(), followed.end());
    }
    std::vector<int> ended;
    for (const ExitWatch::Capture& capture : captures) {
        pids.push_back(capture.process.pid);
        if (capture.atExit)
            ended.push_back(capture.process.pid);
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::sort(ended.begin(), ended.end());

    ProcScanBuilder builder(m_options.procRoot, view.before);
    for (const int pid : pids) {
        bool added = false;
        // A process seen at its exit is gone (its pid may even be another's by now).
        if (!std::binary_search(ended.begin(), ended.end(), pid))
            added =
                !m_table.scanner().scanInto(builder, std::vector<int>{pid}, AddedAs{.program = true}).empty();
        for (const ExitWatch::Capture& capture : captures)
            if (capture.process.pid == pid) {
                builder.add(capture.process, AddedAs{.program = true, .sameProcess = added});
                added = true;
            }
    }
    return builder.finish();
}

void LinuxServices::endProgramView() {
    m_view.reset();
}

std::unique_ptr<ModuleWalk> LinuxServices::walkModules() {
    // The test for a running copy has just read every process; its scan serves as the before snapshot, so
    // that a check reads every maps file once. (Under the program view, what others start or end after it
    // never counts anyway.)
    const bool fresh = m_reuseScan && !m_view && std::chrono::steady_clock::now() - m_lastScan < kReuseAge;
    m_reuseScan = false;
    if (!fresh)
        scan();
    // The walk after the start has what it needs of the program: a program still running goes on
    // untraced (the watch lets it go without holding up the check).
    if (m_view && m_view->watch)
        m_view->watch->requestRelease();
    return std::make_unique<kit::SnapshotWalk<ModuleEntry>>(m_modules);
}

std::unique_ptr<TaskWalk> LinuxServices::walkTasks() {
    if (!m_options.processes.empty())
        return std::make_unique<kit::SnapshotWalk<TaskEntry>>(
            std::make_shared<const std::vector<TaskEntry>>());
    // Served from the scan of the module walk in progress, so each walk reads every maps file once.
    if (m_lastScan == std::chrono::steady_clock::time_point{})
        scan();
    return std::make_unique<kit::SnapshotWalk<TaskEntry>>(m_tasks);
}

std::vector<TaskEntry> LinuxServices::tasksOfModule(std::uint16_t handle) {
    // What walkTasks() would give for the handle, from the table's index of its tasks.
    if (!m_options.processes.empty())
        return {};
    if (m_lastScan == std::chrono::steady_clock::time_point{})
        scan();
    return m_table.tasksOf(handle);
}

std::uint16_t LinuxServices::moduleHandleOf(const std::string& path) {
    // A program that is in memory runs as some process's executable; only then is a whole scan needed to
    // name its module. (A program mapped only as a library of another process is not waited for.)
    // A check begins here: from now on the walks look at the live machine again. The scan that answers is
    // also the one the before snapshot, which follows at once, walks (see walkModules).
    endProgramView();
    // What the last check judged is kept for later processes; at most one write per check.
    m_kindCache.save();
    scan(true);
    m_reuseScan = true;
    // Only a program that runs as some process's executable is waited for, not one that some process maps
    // as a library.
    const std::uint16_t handle = m_table.handleOfFile(path);
    for (const TaskEntry& task : m_table.tasks())
        if (handle != 0 && task.module == handle)
            return handle;
    return 0;
}

int LinuxServices::moduleUsage(std::uint16_t handle) {
    const auto since = std::chrono::steady_clock::now() - m_lastScan;
    if (since < kUsagePace)
        std::this_thread::sleep_for(kUsagePace - since);
    scan(true);
    m_reuseScan = true;
    const MappedFile* file = m_table.fileOf(handle);
    return file ? file->processes : 0;
}

StartedProcess LinuxServices::startedProcess() {
    // The program leads the session it was started in for as long as it runs; a process that was handed its
    // pid later would not.
    const bool runs = m_lastPid > 0 && ProcessRuns(m_options.procRoot, m_lastPid) &&
                      ::getsid(static_cast<pid_t>(m_lastPid)) == m_lastPid;
    return {m_lastPid, runs};
}

std::vector<RunningProcess> LinuxServices::otherRunningProgramProcesses() {
    std::vector<RunningProcess> running;
    if (m_lastPid <= 0)
        return running;
    std::vector<int> pids = m_table.scanner().sessionMembers(m_lastPid);
    if (m_view && m_view->pid == m_lastPid && m_view->watch) {
        for (const std::vector<int>& more :
             {m_view->watch->runningProcesses(), m_view->watch->processesLetGo()})
            pids.insert(pids.end(), more.begin(), more.end());
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (const int pid : pids) {
        if (pid == m_lastPid || !ProcessRuns(m_options.procRoot, pid))
            continue;
        running.push_back({pid, ExecutableOf(m_options.procRoot, pid)});
    }
    return running;
}

void LinuxServices::endStartedProgram() {
    if (m_lastPid <= 0)
        return;
    // The processes the watch followed, also those that left the program's session. The check that follows
    // the start lasts moments, so none of their pids can have been handed to another process meanwhile.
    std::vector<int> followed;
    if (m_view && m_view->pid == m_lastPid && m_view->watch) {
        m_view->watch->release();
        followed = m_view->watch->runningProcesses();
        const std::vector<int> letGo = m_view->watch->processesLetGo();
        followed.insert(followed.end(), letGo.begin(), letGo.end());
    }
    EndProgramProcesses(m_table.scanner(), m_lastPid, followed, m_options.launch.endGrace);
}

StartedProcess LinuxServices::startProgram(const StartRequest& request) {
    endProgramView();
    m_reuseScan = false;
    if (m_lastScan == std::chrono::steady_clock::time_point{})
        scan(true); // no walk came first: the machine as it is now is the "before"
    ProcScan before = m_table.lastScan();
    m_lastPid = 0;
    m_startFacts = {};
    LaunchOptions launch = m_options.launch;
    launch.workingDirectory = std::exchange(m_startDirectory, std::string());
    launch.arguments = request.arguments;
    StartedProgram started = LaunchProgram(request.path, launch, [this] { dispatchMessages(); });
    m_lastPid = started.pid;
    m_startFacts = {started.untraced, started.settledBy, std::move(started.caveats)};
    m_view = ProgramView{started.pid, std::move(started.exitWatch), std::move(before), std::nullopt};
    return startedProcess();
}

StartFacts LinuxServices::lastStartFacts() const {
    StartFacts facts = m_startFacts;
    if (m_view && m_view->pid == m_lastPid && m_view->watch) {
        std::vector<StartCaveat> noted = m_view->watch->caveats();
        // The watch's caveats come first: they arose while the program came up, before the wait's end.
        noted.insert(noted.end(), facts.caveats.begin(), facts.caveats.end());
        facts.caveats = std::move(noted);
    }
    return facts;
}

bool LinuxServices::fileExists(const std::string& path) {
    // A deleted file exists where its mapping can still be opened (that needs privileges).
    if (const auto replaced = m_replaced.find(path); replaced != m_replaced.end())
        return !replaced->second.empty() && RegularFileExists(replaced->second);
    return RegularFileExists(path);
}

NoFile LinuxServices::whyNoFile(const std::string& path) {
    return m_replaced.contains(path) ? NoFile{} : WhyNoRegularFile(path);
}

std::unique_ptr<OpenedFile> LinuxServices::openForReading(const std::string& path) {
    if (const auto replaced = m_replaced.find(path); replaced != m_replaced.end())
        return OpenLinuxFile(replaced->second);
    return OpenLinuxFile(path);
}

std::vector<std::uint8_t> LinuxServices::versionData(const std::string& path) {
    if (const auto replaced = m_replaced.find(path); replaced != m_replaced.end()) {
        // A Windows image carries its own version; for an ELF file the package that owns the path now holds
        // a newer version than the one that was mapped, so it says nothing of this file.
        const std::string& mapped = replaced->second;
        if (mapped.empty() || !RegularFileExists(mapped))
            return {};
        switch (ClassifyExecutable(mapped)) {
        case ExecutableKind::Pe:
            return images::ReadPeVersionResource(ImageFile(mapped), m_userLanguage);
        case ExecutableKind::Ne:
            return images::ReadNeVersionResource(ImageFile(mapped));
        default:
            return {};
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    CachedVersion& cached = m_versions[path];
    const std::int64_t modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const FileIdentity identity{info.st_dev, info.st_ino};
    if (cached.identity != identity || cached.modified != modified || cached.size != info.st_size ||
        cached.modified == 0) {
        cached = {identity, modified, info.st_size, readVersionData(path, identity)};
    }
    return cached.data;
}

std::vector<std::uint8_t> LinuxServices::readVersionData(const std::string& path,
                                                         const FileIdentity& identity) {
    const auto judged = m_kinds.find(path);
    const bool known = judged != m_kinds.end() && judged->second.identity == identity;
    switch (known ? judged->second.kind : ClassifyExecutable(path)) {
    case ExecutableKind::Pe:
        return ReadPeVersionResource(ImageFile(path), m_userLanguage);
    case ExecutableKind::Ne:
        return ReadNeVersionResource(ImageFile(path));
    case ExecutableKind::Elf:
        if (const auto facts = m_packages.ownerOf(path))
            return MakePackageVersionData(*facts);
        return {};
    case ExecutableKind::Other:
        return {};
    }
    return {};
}

std::optional<std::string> LinuxServices::fileDigest(const std::string& path) {
    std::string file = path;
    if (const auto replaced = m_replaced.find(path); replaced != m_replaced.end()) {
        if (replaced->second.empty())
            return std::nullopt;
        file = replaced->second;
    }
    if (auto digests = m_digests.of(file))
        return std::move(digests->sha256);
    return std::nullopt;
}

bool LinuxServices::differsFromPackage(const std::string& path) {
    // The package now owns a newer file at a replaced file's path: the mapped copy is not what it shipped.
    if (m_replaced.contains(path))
        return false;
    const auto owner = m_packages.ownerOf(path);
    if (!owner)
        return false;
    const auto shipped = detail::ShippedDigest(m_options.dpkgRoot, m_options.fileSystemRoot, *owner, path);
    if (!shipped)
        return false;
    const auto digests = m_digests.of(path);
    return digests && digests->md5 != *shipped;
}

std::optional<MachineName> LinuxServices::machineName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return MachineName{host, SystemPrettyName(m_options.fileSystemRoot)};
}

CalendarDate LinuxServices::today() {
    return kit::LocalToday();
}

void LinuxServices::changeDirectory(const std::string& path) {
    m_startDirectory = UsableDirectory(path);
}

} // namespace tambrix::platform::linuxos
