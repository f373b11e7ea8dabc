#include "platform/windows/WindowsServices.h"

#include "platform/kit/DefaultProfileDirectory.h"
#include "platform/kit/SnapshotWalk.h"
#include "platform/windows/LocaleIntl.h"
#include "platform/windows/PathKey.h"
#include "platform/windows/ProcessScan.h"
#include "platform/windows/VersionData.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFile.h"

#include <windows.h>

#include <thread>
#include <utility>

namespace tambrix::platform::windows {

namespace {

// The wait for a running copy asks for its usage again and again; each answer is a look at every process,
// so answers are paced to keep that wait from spinning.
constexpr auto kUsagePace = std::chrono::milliseconds(50);

// How old the look of moduleHandleOf may be for the before snapshot to walk it.
constexpr auto kReuseAge = std::chrono::milliseconds(500);

char driveOfCurrentDirectory() {
    const std::string here = FullPath(".");
    if (here.size() >= 2 && here[1] == ':' &&
        ((here[0] >= 'A' && here[0] <= 'Z') || (here[0] >= 'a' && here[0] <= 'z')))
        return static_cast<char>(here[0] & ~0x20);
    return 0;
}

} // namespace

WindowsServices::WindowsServices(WindowsOptions options)
    : m_options(std::move(options)),
      m_profileDirectory(m_options.profileDirectory.empty() ? kit::DefaultProfileDirectory()
                                                            : m_options.profileDirectory),
      m_intl(ReadIntlSettings(m_profileDirectory)), m_drive(driveOfCurrentDirectory()) {
    if (!m_options.scan)
        m_options.scan = [only = m_options.processes] { return ScanProcesses(only); };
}

WindowsServices::~WindowsServices() = default;

void WindowsServices::scan(bool live) {
    if (live || !m_view) {
        m_lastLive = m_options.scan();
        m_table.refresh(m_lastLive);
    } else {
        m_table.refresh(m_before, m_run->processes());
    }
    m_scanned = true;
    m_lastScan = std::chrono::steady_clock::now();
    m_modules = m_table.sharedModules();
    m_tasks = m_options.processes.empty() ? m_table.sharedTasks()
                                          : std::make_shared<const std::vector<TaskEntry>>();
}

std::unique_ptr<ModuleWalk> WindowsServices::walkModules() {
    // The look of the test for a running copy has just seen every process; it serves as the before
    // snapshot, so that a check looks at every process once.
    const bool fresh = m_reuseScan && !m_view && std::chrono::steady_clock::now() - m_lastScan < kReuseAge;
    m_reuseScan = false;
    if (!fresh)
        scan();
    // The walk after the start has what it needs of the program: it goes on running, no longer followed.
    if (m_view)
        m_run->release();
    return std::make_unique<kit::SnapshotWalk<ModuleEntry>>(m_modules);
}

std::unique_ptr<TaskWalk> WindowsServices::walkTasks() {
    // Served from the refresh of the module walk in progress.
    if (!m_scanned)
        scan();
    return std::make_unique<kit::SnapshotWalk<TaskEntry>>(m_tasks);
}

std::uint16_t WindowsServices::moduleHandleOf(const std::string& path) {
    m_view = false;
    scan(true);
    m_reuseScan = true;
    return m_table.handleOfPath(FullPath(path));
}

int WindowsServices::moduleUsage(std::uint16_t handle) {
    const auto since = std::chrono::steady_clock::now() - m_lastScan;
    if (m_scanned && since < kUsagePace)
        std::this_thread::sleep_for(kUsagePace - since);
    scan(true);
    m_reuseScan = true;
    return m_table.usageOf(handle);
}

StartedProcess WindowsServices::startProgram(const StartRequest& request) {
    m_view = false;
    m_reuseScan = false;
    if (!m_scanned)
        scan(true); // no walk came first: the machine as it is now is the "before"
    m_lastPid = 0;
    m_startFacts = {};
    m_run.reset();
    const std::string directory = std::exchange(m_startDirectory, std::string());
    auto run =
        std::make_unique<ProgramRun>(request.path, request.arguments, directory, request.show, m_options.run);
    m_lastPid = static_cast<int>(run->pid());
    m_startFacts = {false, run->settle([this] { dispatchMessages(); }), {}};
    m_run = std::move(run);
    m_before = m_lastLive;
    m_view = true;
    return startedProcess();
}

StartedProcess WindowsServices::startedProcess() {
    return {m_lastPid, m_run && m_run->running()};
}

void WindowsServices::endStartedProgram() {
    if (m_run)
        m_run->end();
}

bool WindowsServices::fileExists(const std::string& path) {
    return OrdinaryFileExists(path);
}

std::unique_ptr<OpenedFile> WindowsServices::openForReading(const std::string& path) {
    return OpenWindowsFile(path);
}

std::vector<std::uint8_t> WindowsServices::versionData(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    const std::wstring wide = Widen(path);
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    const std::uint64_t written = (static_cast<std::uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) |
                                  facts.ftLastWriteTime.dwLowDateTime;
    const std::uint64_t size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    CachedVersion& cached = m_versions[PathKey(path)];
    if (cached.written != written || cached.size != size || cached.written == 0)
        cached = {written, size, ReadVersionData(path)};
    return cached.data;
}

CalendarDate WindowsServices::today() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

void WindowsServices::selectDrive(char letter) {
    const char drive = static_cast<char>(letter & ~0x20);
    if (drive < 'A' || drive > 'Z' || (::GetLogicalDrives() & (1u << (drive - 'A'))) == 0)
        return;
    // The drive's own current directory, as this process would return to it ("X:" made full).
    const std::string root{drive, ':'};
    const std::string directory = FullPath(root);
    m_drive = drive;
    m_startDirectory = directory == root ? root + "\\" : directory;
}

void WindowsServices::changeDirectory(const std::string& path) {
    m_startDirectory = UsableDirectory(path);
    if (m_startDirectory.size() >= 2 && m_startDirectory[1] == ':')
        m_drive = static_cast<char>(m_startDirectory[0] & ~0x20);
}

std::optional<MachineName> WindowsServices::machineName() {
    MachineName name;
    wchar_t host[256] = {};
    DWORD length = 256;
    if (::GetComputerNameExW(ComputerNameDnsHostname, host, &length))
        name.host = Narrow(std::wstring_view(host, length));
    // RtlGetVersion tells the version that the system is; GetVersionEx tells what a program's manifest asks.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto getVersion =
        ntdll
            ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion && getVersion(&version) == 0)
        name.system = "Windows " + std::to_string(version.dwMajorVersion) + '.' +
                      std::to_string(version.dwMinorVersion) + " (build " +
                      std::to_string(version.dwBuildNumber) + ')';
    return name;
}

} // namespace tambrix::platform::windows
