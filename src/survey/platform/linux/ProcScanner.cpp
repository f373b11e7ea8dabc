/*
 * Merges the maps files of many processes into one list of distinct files and one list of
 * processes, and separately answers whether some process runs a given file. A scan reads one
 * process at a time into a shared buffer, parses it line by line and folds each named file into
 * the result by device and inode. Only then is that process's exe link matched against the files
 * just counted for it, so the two steps cannot be swapped. A process that cannot be opened or read
 * is skipped.
 */
#include "survey/platform/linux/ProcScanner.h"

#include "survey/platform/linux/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::string_view DeletedSuffix = " (deleted)";

// The maps of a busy process runs to some tens of kilobytes; the buffer grows when one is longer.
constexpr std::size_t InitialBufferSize = 64 * 1024;

// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir() never reaches
// closedir().
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Inode numbers repeat across file systems, so a file is identified only by both values together.
struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& id) const noexcept {
        // Inodes are mostly distinct already; the device is folded in for files of several file systems.
        return std::hash<std::uint64_t>{}(id.inode * 0x9e3779b97f4a7c15ull ^ id.device);
    }
};

// Parses an unsigned number in `base` at `text` that must be followed by `stop` (or by the end when `stop`
// is 0); moves `text` past the stop character.
bool parseField(std::string_view& text, std::uint64_t& value, int base, char stop) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // A value too large for 64 bits fails here too; on each failure `text` keeps its old position.
    if (ec != std::errc{} || ptr == begin)
        return false;
    if (ptr == end) {
        if (stop != 0)
            return false;
        text = {};
        return true;
    }
    // With `stop` 0 a blank is accepted as well as the end, because an inode may or may not be
    // followed by a path.
    if (*ptr != stop && !(stop == 0 && *ptr == ' '))
        return false;
    text.remove_prefix(static_cast<std::size_t>(ptr - begin) + 1);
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

// Reads the whole file into `buffer` (grown as needed); the number of bytes, or -1 when a read fails.
ssize_t readWhole(int fd, std::vector<char>& buffer) {
    std::size_t used = 0;
    for (;;) {
        // Growing before the read keeps the requested size above zero; a zero-byte read would look
        // like end of file. This needs a buffer that is not empty on entry, since doubling zero
        // gives zero. A short read is not the end, only a read of 0 is.
        if (used == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return static_cast<ssize_t>(used);
        used += static_cast<std::size_t>(n);
    }
}

// Writes no leading zeros, as the names in map_files have none: a maps address 00400000 becomes
// 400000. Sixteen digits hold any 64-bit value.
std::string hexText(std::uint64_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    return std::string(text, result.ptr);
}

} // namespace

std::optional<MapsLine> ParseMapsLine(std::string_view line) {
    MapsLine out;
    std::uint64_t offset = 0;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    if (!parseField(line, out.start, 16, '-') || !parseField(line, out.end, 16, ' '))
        return std::nullopt;
    // The permissions are four characters and a blank, as in "r-xp ", which puts the execute flag
    // at index 2.
    if (line.size() < 5 || line[4] != ' ')
        return std::nullopt;
    out.executable = line[2] == 'x';
    line.remove_prefix(5);
    if (!parseField(line, offset, 16, ' ') || !parseField(line, major, 16, ':') ||
        !parseField(line, minor, 16, ' ') || !parseField(line, out.inode, 10, 0))
        return std::nullopt;
    // Checked before the casts below, which would otherwise cut a larger number down to a
    // different, valid-looking device.
    if (major > UINT_MAX || minor > UINT_MAX)
        return std::nullopt;
    out.device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));

    const auto pathStart = line.find_first_not_of(' ');
    if (out.inode == 0 || pathStart == std::string_view::npos || line[pathStart] != '/')
        return std::nullopt;
    // The path is a view into the caller's text, so it must be used or copied before that buffer
    // is filled again.
    out.path = line.substr(pathStart);
    if (out.path.ends_with(DeletedSuffix)) {
        out.path.remove_suffix(DeletedSuffix.size());
        out.deleted = true;
    }
    // Runs after the suffix is cut, so "/dev/zero (deleted)" is dropped here while a plain
    // "/dev/zero" is kept.
    if (out.path.starts_with("/memfd:") || out.path.starts_with("/SYSV") ||
        (out.deleted && out.path == "/dev/zero"))
        return std::nullopt;
    return out;
}

std::string DecodeMapsPath(std::string_view path) {
    constexpr std::string_view Escape = "\\012";
    std::string decoded;
    decoded.reserve(path.size());
    for (;;) {
        const auto at = path.find(Escape);
        // Without a further escape `at` is npos and substr() yields the whole rest. For "/a\012b"
        // the rounds append "/a", a line feed, then "b".
        decoded.append(path.substr(0, at));
        if (at == std::string_view::npos)
            return decoded;
        decoded.push_back('\n');
        path.remove_prefix(at + Escape.size());
    }
}

ProcScanner::ProcScanner(std::string procRoot, std::vector<int> onlyProcesses)
    : m_procRoot(std::move(procRoot)), m_onlyProcesses(std::move(onlyProcesses)) {
    // A pid listed twice would be scanned under two ordinals and counted twice in
    // MappedFile::processes; sorting also gives the ascending order of the result.
    std::sort(m_onlyProcesses.begin(), m_onlyProcesses.end());
    m_onlyProcesses.erase(std::unique(m_onlyProcesses.begin(), m_onlyProcesses.end()), m_onlyProcesses.end());
}

// Looks at every process under the root, whatever m_onlyProcesses holds.
bool ProcScanner::anyProcessRuns(std::uint64_t device, std::uint64_t inode) const {
    const UniqueDir dir(::opendir(m_procRoot.c_str()));
    if (!dir)
        return false;
    const int rootFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const int pid = pidOf(entry->d_name);
        if (pid <= 0)
            continue;
        char name[32];
        // to_chars() writes no terminator; the fifth byte copied is the one that ends the string.
        std::memcpy(std::to_chars(name, name + 16, pid).ptr, "/exe", 5);
        struct stat exe {};
        // Flags of 0 make fstatat() follow the link, so `exe` describes the program file and not
        // the link.
        if (::fstatat(rootFd, name, &exe, 0) == 0 && exe.st_dev == device && exe.st_ino == inode)
            return true;
    }
    return false;
}

ProcScan ProcScanner::scan() const {
    ProcScan scan;
    const UniqueDir dir(::opendir(m_procRoot.c_str()));
    if (!dir)
        return scan;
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

    // Maps a file to its position in scan.files, which stays right when the vector reallocates;
    // lastProcess uses the same positions and must grow in step.
    std::unordered_map<Identity, std::size_t, IdentityHash> indexOf;
    indexOf.reserve(1024);
    std::vector<std::uint32_t> lastProcess; // per file: the ordinal of the last process counted for it
    std::vector<std::size_t> mine;          // files of the current process
    std::vector<char> buffer(InitialBufferSize);
    std::uint32_t ordinal = 0;

    for (const int pid : pids) {
        char name[32];
        char* const nameEnd = std::to_chars(name, name + 16, pid).ptr;
        std::memcpy(nameEnd, "/maps", 6);
        const FileDescriptor maps(::openat(rootFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!maps.valid())
            continue;
        const ssize_t length = readWhole(maps.get(), buffer);
        if (length <= 0)
            continue;

        // The first process gets 1, so the 0 stored for a new file means that no process is
        // counted for it yet.
        ++ordinal;
        mine.clear();
        const char* at = buffer.data();
        const char* const end = at + length;
        // No parsed line has inode 0, so the first accepted line always takes the lookup.
        Identity previous{0, 0};
        std::size_t previousIndex = 0;
        while (at < end) {
            const char* lineFeed = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* lineEnd = lineFeed ? lineFeed : end;
            const auto line = ParseMapsLine(std::string_view(at, lineEnd - at));
            // Moves on before the skip below, so a rejected line cannot stall the loop.
            at = lineFeed ? lineFeed + 1 : end;
            if (!line)
                continue;

            const Identity id{line->device, line->inode};
            std::size_t index = previousIndex;
            // A file's mappings come one after another, so the lookup is mostly skipped.
            if (id != previous) {
                // The size before the push_back() below is the index the new record will get. A
                // later sighting leaves path, deleted and mapFile as they are.
                const auto [it, inserted] = indexOf.try_emplace(id, scan.files.size());
                if (inserted) {
                    MappedFile file;
                    file.device = id.device;
                    file.inode = id.inode;
                    file.path = DecodeMapsPath(line->path);
                    file.deleted = line->deleted;
                    if (line->deleted)
                        file.mapFile = m_procRoot + '/' + std::to_string(pid) + "/map_files/" +
                                       hexText(line->start) + '-' + hexText(line->end);
                    scan.files.push_back(std::move(file));
                    lastProcess.push_back(0);
                }
                index = it->second;
                previous = id;
                previousIndex = index;
            }
            MappedFile& file = scan.files[index];
            if (line->executable)
                file.executable = true;
            // Counts a process once per file: four mappings under ordinal 1 give 1, and one more
            // under ordinal 2 gives 2.
            if (lastProcess[index] != ordinal) {
                lastProcess[index] = ordinal;
                ++file.processes;
                mine.push_back(index);
            }
        }

        ProcessInfo process;
        process.pid = pid;
        // Reuses the pid already in `name`, overwriting "/maps" with the shorter "/exe" and its
        // terminator.
        std::memcpy(nameEnd, "/exe", 5);
        struct stat exe {};
        if (::fstatat(rootFd, name, &exe, 0) == 0) {
            const auto it = indexOf.find(Identity{exe.st_dev, exe.st_ino});
            const MappedFile* match = nullptr;
            // An entry in indexOf may come from an earlier process alone; the ordinal shows that
            // this one maps the file too.
            if (it != indexOf.end() && lastProcess[it->second] == ordinal) {
                match = &scan.files[it->second];
            } else {
                // stat() and maps disagree on the device on some file systems (overlay, btrfs
                // subvolumes): find the executable among this process's files by its path instead.
                char target[PATH_MAX + 1];
                const ssize_t n = ::readlinkat(rootFd, name, target, PATH_MAX);
                if (n > 0) {
                    std::string_view path(target, static_cast<std::size_t>(n));
                    if (path.ends_with(DeletedSuffix))
                        path.remove_suffix(DeletedSuffix.size());
                    for (const std::size_t index : mine) {
                        const MappedFile& file = scan.files[index];
                        // The first file with the right path is taken, but one whose inode also
                        // agrees replaces it. With inodes 5 and 9 under one path and an exe inode
                        // of 9, the result is 9 in either order.
                        if (file.path == path && (!match || file.inode == exe.st_ino))
                            match = &file;
                    }
                }
            }
            if (match) {
                process.exeDevice = match->device;
                process.exeInode = match->inode;
                process.exePath = match->path;
            }
        }
        // A process without a match is still listed, with zero identity and an empty path.
        scan.processes.push_back(std::move(process));
    }
    return scan;
}

} // namespace tambrix::platform::linuxos
