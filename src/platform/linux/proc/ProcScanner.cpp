#include "platform/linux/proc/ProcScanner.h"

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/proc/ProcessFiles.h"
#include "platform/linux/proc/ProcessReads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::string_view DeletedSuffix = " (deleted)";

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// The value of each character as a hex digit; 16 for every other character.
constexpr auto HexDigits = [] {
    std::array<std::uint8_t, 256> digits{};
    digits.fill(16);
    for (int c = 0; c < 10; ++c)
        digits['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c)
        digits['a' + c] = digits['A' + c] = static_cast<std::uint8_t>(10 + c);
    return digits;
}();

// Parses an unsigned number in `Base` (10 or 16) at `text` that must be followed by `stop` (or by the end,
// or a blank, when `stop` is 0); moves `text` past the stop character. At least one digit; false when the
// value does not fit. Every line of every maps file passes through here, which makes it the larger part of
// a scan's own work: the digits are taken through a table, and a hex number is shifted, not multiplied.
template <unsigned Base> bool parseField(std::string_view& text, std::uint64_t& value, char stop) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    std::uint64_t number = 0;
    bool overflow = false;
    for (; at != end; ++at) {
        const unsigned digit = HexDigits[static_cast<unsigned char>(*at)];
        if (digit >= Base)
            break;
        if constexpr (Base == 16) {
            overflow |= (number >> 60) != 0;
            number = number << 4 | digit;
        } else {
            overflow |= __builtin_mul_overflow(number, Base, &number);
            overflow |= __builtin_add_overflow(number, digit, &number);
        }
    }
    if (at == begin || overflow)
        return false;
    value = number;
    if (at == end) {
        if (stop != 0)
            return false;
        text = {};
        return true;
    }
    if (*at != stop && !(stop == 0 && *at == ' '))
        return false;
    text.remove_prefix(static_cast<std::size_t>(at - begin) + 1);
    return true;
}

// The pid that a /proc entry names, or -1 for the entries that are no process ("self", "sys", ...).
int pidOf(const char* name) {
    const char* end = name + std::strlen(name);
    int pid = 0;
    const auto [ptr, ec] = std::from_chars(name, end, pid);
    if (ec != std::errc{} || ptr != end || ptr == name || pid <= 0)
        return -1;
    return pid;
}

std::string hexText(std::uint64_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    return std::string(text, result.ptr);
}

} // namespace

std::optional<MapsLine> ParseMapsLine(std::string_view line) {
    MapsLine out;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    if (!parseField<16>(line, out.start, '-') || !parseField<16>(line, out.end, ' '))
        return std::nullopt;
    if (line.size() < 5 || line[4] != ' ')
        return std::nullopt;
    out.executable = line[2] == 'x';
    line.remove_prefix(5);
    if (!parseField<16>(line, out.offset, ' ') || !parseField<16>(line, major, ':') ||
        !parseField<16>(line, minor, ' ') || !parseField<10>(line, out.inode, 0))
        return std::nullopt;
    if (major > UINT_MAX || minor > UINT_MAX)
        return std::nullopt;
    out.device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));

    const auto pathStart = line.find_first_not_of(' ');
    if (out.inode == 0 || pathStart == std::string_view::npos || line[pathStart] != '/')
        return std::nullopt;
    out.path = line.substr(pathStart);
    if (out.path.ends_with(DeletedSuffix)) {
        out.path.remove_suffix(DeletedSuffix.size());
        out.deleted = true;
    }
    // Only a path that starts "/m", "/S" or (deleted) "/d" can be one of these; most are neither.
    const char second = out.path.size() > 1 ? out.path[1] : '\0';
    if ((second == 'm' && out.path.starts_with("/memfd:")) ||
        (second == 'S' && out.path.starts_with("/SYSV")) || (out.deleted && out.path == "/dev/zero"))
        return std::nullopt;
    return out;
}

std::string DecodeMapsPath(std::string_view path) {
    constexpr std::string_view Escape = "\\012";
    std::string decoded;
    decoded.reserve(path.size());
    for (;;) {
        const auto at = path.find(Escape);
        decoded.append(path.substr(0, at));
        if (at == std::string_view::npos)
            return decoded;
        decoded.push_back('\n');
        path.remove_prefix(at + Escape.size());
    }
}

ProcScanner::ProcScanner(std::string procRoot, std::vector<int> onlyProcesses)
    : m_procRoot(std::move(procRoot)), m_onlyProcesses(std::move(onlyProcesses)) {
    std::sort(m_onlyProcesses.begin(), m_onlyProcesses.end());
    m_onlyProcesses.erase(std::unique(m_onlyProcesses.begin(), m_onlyProcesses.end()), m_onlyProcesses.end());
}

ProcScanBuilder::ProcScanBuilder(std::string procRoot, ProcScan base)
    : m_procRoot(std::move(procRoot)), m_scan(std::move(base)) {
    m_indexOf.reserve(std::max<std::size_t>(1024, m_scan.files.size() * 2));
    for (std::size_t index = 0; index < m_scan.files.size(); ++index)
        m_indexOf.emplace(m_scan.files[index].identity(), index);
    m_lastProcess.assign(m_scan.files.size(), 0);
}

void ProcScanBuilder::add(const ProcessCapture& process, AddedAs how) {
    add(ProcessLook{process.pid, process.maps, process.exe, [&process] { return process.exeLink; }}, how);
}

void ProcScanBuilder::add(const ProcessLook& look, AddedAs how) {
    if (!how.sameProcess || m_ordinal == 0) {
        ++m_ordinal;
        m_mine.clear();
    }
    countFiles(look);

    ProcessInfo process;
    process.pid = look.pid;
    process.program = how.program;
    if (const MappedFile* exe = executableOf(look)) {
        process.exeDevice = exe->device;
        process.exeInode = exe->inode;
        process.exePath = exe->path;
    }
    if (!m_scan.processes.empty() && m_scan.processes.back().pid > look.pid)
        m_sorted = false;
    m_scan.processes.push_back(std::move(process));
}

void ProcScanBuilder::countFiles(const ProcessLook& look) {
    const char* at = look.maps.data();
    const char* const end = at + look.maps.size();
    FileIdentity previous{0, 0};
    std::size_t previousIndex = 0;
    while (at < end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* lineEnd = lineFeed ? lineFeed : end;
        const auto line = ParseMapsLine(std::string_view(at, lineEnd - at));
        at = lineFeed ? lineFeed + 1 : end;
        if (!line)
            continue;

        const FileIdentity id{line->device, line->inode};
        std::size_t index = previousIndex;
        // A file's mappings come one after another, so the lookup is mostly skipped.
        if (id != previous) {
            const auto [it, inserted] = m_indexOf.try_emplace(id, m_scan.files.size());
            if (inserted) {
                MappedFile file;
                file.device = id.device;
                file.inode = id.inode;
                file.path = DecodeMapsPath(line->path);
                file.deleted = line->deleted;
                if (line->deleted)
                    file.mapFile = m_procRoot + '/' + std::to_string(look.pid) + "/map_files/" +
                                   hexText(line->start) + '-' + hexText(line->end);
                m_scan.files.push_back(std::move(file));
                m_lastProcess.push_back(0);
            }
            index = it->second;
            previous = id;
            previousIndex = index;
        }
        MappedFile& file = m_scan.files[index];
        if (line->executable)
            file.executable = true;
        if (m_lastProcess[index] != m_ordinal) {
            m_lastProcess[index] = m_ordinal;
            ++file.processes;
            m_mine.push_back(index);
        }
    }
}

const MappedFile* ProcScanBuilder::executableOf(const ProcessLook& look) const {
    if (!look.exe)
        return nullptr;
    const auto it = m_indexOf.find(*look.exe);
    if (it != m_indexOf.end() && m_lastProcess[it->second] == m_ordinal)
        return &m_scan.files[it->second];
    if (!look.exeLink)
        return nullptr;
    // stat() and maps disagree on the device on some file systems (overlay, btrfs subvolumes): find the
    // executable among this process's files by its path instead.
    const std::string target = look.exeLink();
    std::string_view path(target);
    if (path.ends_with(DeletedSuffix))
        path.remove_suffix(DeletedSuffix.size());
    const MappedFile* match = nullptr;
    if (!path.empty())
        for (const std::size_t index : m_mine) {
            const MappedFile& file = m_scan.files[index];
            if (file.path == path && (!match || file.inode == look.exe->inode))
                match = &file;
        }
    return match;
}

ProcScan ProcScanBuilder::finish() {
    if (!m_sorted)
        std::stable_sort(m_scan.processes.begin(), m_scan.processes.end(),
                         [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    m_indexOf.clear();
    m_lastProcess.clear();
    m_sorted = true;
    return std::exchange(m_scan, ProcScan{});
}

namespace {

// Adds what `read` shows of a process to `builder`, `how` it is asked; the exe link's target is read only
// when the builder needs it.
void addRead(ProcScanBuilder& builder, int rootFd, const ProcessRead& read, AddedAs how = {}) {
    builder.add(ProcessLook{read.pid, read.maps, read.exe,
                            [rootFd, pid = read.pid] { return ProcessFiles(rootFd, pid).exeLink(); }},
                how);
}

} // namespace

bool CaptureProcess(const std::string& procRoot, int pid, ProcessCapture& capture) {
    const UniqueDir dir(::opendir(procRoot.c_str()));
    if (!dir)
        return false;
    ProcessFiles files(::dirfd(dir.get()), pid);
    ReadBuffer buffer;
    const ssize_t length = files.readMaps(buffer);
    if (length <= 0)
        return false;
    capture.pid = pid;
    capture.maps.assign(buffer.data(), static_cast<std::size_t>(length));
    capture.exe = files.exeIdentity();
    capture.exeLink = files.exeLink();
    return true;
}

namespace {

// A whole number read from a /proc/sys file; -1 when it cannot be read.
long readNumber(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[32];
    const ssize_t got = file.valid() ? ::read(file.get(), text, sizeof text) : -1;
    long value = -1;
    if (got > 0)
        std::from_chars(text, text + got, value);
    return value;
}

} // namespace

std::vector<int> ProcScanner::sessionMembers(int session, const std::vector<ProcessInfo>& known) const {
    std::vector<int> members;
    if (session <= 0)
        return members;
    // Pids are handed out in turn, so every process made since the session's leader has a pid from the
    // leader's up to the last one handed out (wrapping at pid_max). When that range is short, asking each of
    // its pids is cheaper than listing every process.
    const long last = readNumber(m_procRoot + "/sys/kernel/ns_last_pid");
    const long limit = readNumber(m_procRoot + "/sys/kernel/pid_max");
    if (last > 0 && limit > last && session < limit) {
        const long range = last >= session ? last - session + 1 : (limit - session) + last;
        if (range <= 4 * static_cast<long>(known.size()) + 256) {
            long pid = session;
            for (long step = 0; step < range; ++step, pid = pid + 1 < limit ? pid + 1 : 1)
                if (::getsid(static_cast<pid_t>(pid)) == session)
                    members.push_back(static_cast<int>(pid));
            std::sort(members.begin(), members.end());
            return members;
        }
    }
    const UniqueDir dir(::opendir(m_procRoot.c_str()));
    if (!dir)
        return members;
    const auto isKnown = [&known](int pid) {
        const auto it =
            std::lower_bound(known.begin(), known.end(), pid,
                             [](const ProcessInfo& process, int value) { return process.pid < value; });
        return it != known.end() && it->pid == pid;
    };
    while (const dirent* entry = ::readdir(dir.get())) {
        const int pid = pidOf(entry->d_name);
        if (pid > 0 && (pid == session || !isKnown(pid)) && ::getsid(pid) == session)
            members.push_back(pid);
    }
    std::sort(members.begin(), members.end());
    return members;
}

std::vector<int> ProcScanner::scanInto(ProcScanBuilder& builder, const std::vector<int>& pids,
                                       AddedAs how) const {
    std::vector<int> added;
    // Nothing is listed, so the root is opened as a plain directory, without the buffer of a listing.
    const FileDescriptor root(::open(m_procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return added;
    ReadProcesses(root.get(), pids, 0, [&](const ProcessRead& read) {
        addRead(builder, root.get(), read, how);
        added.push_back(read.pid);
    });
    return added;
}

ProcScan ProcScanner::scan() const {
    ProcScanBuilder builder(m_procRoot);
    const UniqueDir dir(::opendir(m_procRoot.c_str()));
    if (!dir)
        return builder.finish();
    // The directory's own descriptor anchors every openat() below, so no path is resolved twice.
    const int rootFd = ::dirfd(dir.get());

    std::vector<int> pids = m_onlyProcesses;
    if (pids.empty()) {
        while (const dirent* entry = ::readdir(dir.get())) {
            const int pid = pidOf(entry->d_name);
            if (pid > 0)
                pids.push_back(pid);
        }
        std::sort(pids.begin(), pids.end());
    }

    ReadProcesses(rootFd, pids, ReadHelpersFor(pids.size()),
                  [&builder, rootFd](const ProcessRead& read) { addRead(builder, rootFd, read); });
    return builder.finish();
}

} // namespace tambrix::platform::linuxos
