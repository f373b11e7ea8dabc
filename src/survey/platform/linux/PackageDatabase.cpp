#include "survey/platform/linux/PackageDatabase.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// Sizes beyond any real database: a larger file is taken as damaged rather than read into memory.
constexpr std::size_t MaxStatusBytes = std::size_t{256} << 20;
constexpr std::size_t MaxListBytes = std::size_t{64} << 20;
constexpr std::size_t MaxIndexBytes = std::size_t{1} << 30;

// ---------------------------------------------------------------------------------------------------------
// Files

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and tells whether the close succeeded (a late write error shows here).
    bool close() {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// The whole content of a regular file; nullopt when it cannot be opened or read, is not a regular file, or
// is larger than `limit`.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK: a FIFO put where a database file belongs must not stall the lookup on open.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > limit)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break; // shrank since fstat: what is there is the content
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}

// Creates the directory and its missing parents (mode 0700, as a per-user cache); false when it is not
// there afterwards.
bool makeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes `content` to a temporary file beside `path` and renames it over `path`, so that a reader sees the
// old file or the new one, never a half-written one. There is no fsync: after a crash the index may be
// empty or short, which the reader takes as damaged and rebuilds. False when any step fails.
bool writeAtomically(const std::string& directory, const std::string& path, std::string_view content) {
    if (!makeDirectories(directory))
        return false;
    std::string temporary = directory + "/.dpkg-index-XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t put = ::write(fd.get(), content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        if (written)
            done += static_cast<std::size_t>(put);
    }
    written = fd.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// What tells that a file or directory changed: identity, size and modification time.
struct FileStamp {
    std::uint64_t present = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {1,
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::uint64_t>(info.st_mtim.tv_sec),
            static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
}

// ---------------------------------------------------------------------------------------------------------
// Symbolic links

// Resolves paths the way the kernel would inside a chroot at `root`: an absolute link target starts again at
// the root and ".." never climbs above it. Components that do not exist are kept as written, so a listed
// file that was deleted still gets a place in the index. Every resolved component is remembered, which
// keeps building the index at one lstat per distinct directory.
class PathResolver {
public:
    explicit PathResolver(std::string root) : m_root(std::move(root)) {
        while (!m_root.empty() && m_root.back() == '/')
            m_root.pop_back();
    }

    // `path` made canonical under the root: "" stands for the root itself, anything else is "/a/b". The
    // last component is followed only when `followLast` is set.
    std::string resolve(std::string_view path, bool followLast) {
        int linksLeft = 40; // the kernel's limit on links followed in one lookup
        return walk(std::string(), path, followLast, linksLeft);
    }

private:
    std::string walk(std::string current, std::string_view rest, bool followLast, int& linksLeft) {
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view name = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (name.empty() || name == ".")
                continue;
            if (name == "..") {
                const std::size_t cut = current.rfind('/');
                current.resize(cut == std::string::npos ? 0 : cut);
                continue;
            }
            const bool last = rest.find_first_not_of('/') == std::string_view::npos;
            if (last && !followLast) {
                current += '/';
                current += name;
            } else {
                current = enter(current, name, linksLeft);
            }
        }
        return current;
    }

    // The canonical form of `current`/`name`, where `current` is canonical already.
    std::string enter(const std::string& current, std::string_view name, int& linksLeft) {
        std::string candidate = current;
        candidate += '/';
        candidate += name;
        if (const auto known = m_resolved.find(candidate); known != m_resolved.end())
            return known->second;

        std::string result = candidate;
        const std::string onDisk = m_root + candidate;
        struct stat info {};
        if (::lstat(onDisk.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && linksLeft > 0) {
            --linksLeft;
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(onDisk.c_str(), target.data(), target.size());
            if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                result = walk(target.front() == '/' ? std::string() : current, target, true, linksLeft);
            }
        }
        m_resolved.emplace(std::move(candidate), result);
        return result;
    }

    std::string m_root;
    std::unordered_map<std::string, std::string> m_resolved;
};

// ---------------------------------------------------------------------------------------------------------
// The status file

struct PackageRecord {
    std::string name;
    std::string architecture;
    std::string version;
    std::string multiArch;
    std::string state; // the third word of Status
};

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameField(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Package and architecture names become parts of file names under info/, so anything beyond dpkg's own
// alphabet (a slash, "..", a control character) disqualifies the record.
bool isPackageName(std::string_view text) {
    return !text.empty() && text.size() <= 200 && isAlnum(text.front()) &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return isAlnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; });
}

bool isArchitectureName(std::string_view text) {
    return text.size() <= 64 && (text.empty() || isAlnum(text.front())) &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAlnum(c) || c == '-' || c == '_'; });
}

bool isVersionText(std::string_view text) {
    return !text.empty() && text.size() <= 256 &&
           std::none_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
           });
}

// The states in which the package's files are on disk and its Version field describes them.
bool filesAreInPlace(const PackageRecord& record) {
    static constexpr std::array<std::string_view, 5> states = {"installed", "triggers-pending", "triggers-awaited",
                                                               "half-configured", "unpacked"};
    return std::find(states.begin(), states.end(), record.state) != states.end() &&
           isPackageName(record.name) && isArchitectureName(record.architecture) && isVersionText(record.version);
}

std::string thirdWord(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = trimmed(text)).empty()) {
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words.size() == 3 ? std::string(words[2]) : std::string();
}

// Calls `take` with each stanza of a status-format text that has at least one field. Only the single-line
// fields needed here are read; continuation lines, comments and lines without a colon are passed over.
template <typename Take>
void forEachStanza(std::string_view text, Take&& take) {
    PackageRecord record;
    bool anyField = false;
    for (;;) {
        const bool atEnd = text.empty();
        std::string_view line;
        if (!atEnd) {
            const std::size_t newline = text.find('\n');
            line = text.substr(0, newline);
            text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        }
        if (atEnd || trimmed(line).empty()) {
            if (anyField)
                take(std::move(record));
            record = PackageRecord();
            anyField = false;
            if (atEnd)
                return;
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t' || line.front() == '#')
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view field = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        anyField = true;
        if (sameField(field, "Package"))
            record.name = value;
        else if (sameField(field, "Architecture"))
            record.architecture = value;
        else if (sameField(field, "Version"))
            record.version = value;
        else if (sameField(field, "Multi-Arch"))
            record.multiArch = value;
        else if (sameField(field, "Status"))
            record.state = thirdWord(value);
    }
}

// The journal files in updates/ (names of digits only) in the order dpkg applies them.
std::vector<std::string> journalFiles(const std::string& directory) {
    std::vector<std::string> names;
    DirectoryHandle handle(::opendir(directory.c_str()));
    if (!handle)
        return names;
    while (const dirent* entry = ::readdir(handle.get())) {
        const std::string_view name = entry->d_name;
        if (!name.empty() && name.size() <= 10 &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The packages whose files are in place, in status file order; a record in a journal file replaces the
// record of the same name and architecture. nullopt when the status file cannot be read.
std::optional<std::vector<PackageRecord>> readInstalledPackages(const std::string& dpkgRoot) {
    const auto status = readWholeFile(dpkgRoot + "/status", MaxStatusBytes);
    if (!status)
        return std::nullopt;
    std::vector<PackageRecord> records;
    std::unordered_map<std::string, std::size_t> byKey;
    auto take = [&](PackageRecord&& record) {
        const auto [slot, fresh] = byKey.try_emplace(record.name + ':' + record.architecture, records.size());
        if (fresh)
            records.push_back(std::move(record));
        else
            records[slot->second] = std::move(record);
    };
    forEachStanza(*status, take);
    const std::string updates = dpkgRoot + "/updates";
    for (const std::string& name : journalFiles(updates)) {
        if (const auto journal = readWholeFile(updates + '/' + name, MaxStatusBytes))
            forEachStanza(*journal, take);
    }
    std::erase_if(records, [](const PackageRecord& record) { return !filesAreInPlace(record); });
    return records;
}

// The package's file list. dpkg names it <package>:<arch>.list for a Multi-Arch: same package and
// <package>.list otherwise; both are tried, the likelier first. nullopt when neither can be read.
std::optional<std::string> readFileList(const std::string& dpkgRoot, const PackageRecord& record) {
    const std::string plain = dpkgRoot + "/info/" + record.name + ".list";
    if (record.architecture.empty())
        return readWholeFile(plain, MaxListBytes);
    const std::string qualified = dpkgRoot + "/info/" + record.name + ':' + record.architecture + ".list";
    const bool same = sameField(record.multiArch, "same");
    if (auto list = readWholeFile(same ? qualified : plain, MaxListBytes))
        return list;
    return readWholeFile(same ? plain : qualified, MaxListBytes);
}

// ---------------------------------------------------------------------------------------------------------
// The index file
//
// One header, then three tables of fixed-size records and a pool of the strings they refer to. Directories
// are sorted by their canonical path and each names a run of files sorted by name, so a lookup is two
// binary searches. Numbers are in the machine's own byte order: the file never leaves this machine. Each
// record is copied out of the bytes before use, and every reference is checked against the table or pool
// it points into, so even a crafted file cannot make a lookup read outside it.

constexpr std::array<char, 8> IndexMagic = {'T', 'B', 'X', 'P', 'K', 'G', 'I', 'X'};
constexpr std::uint32_t IndexFormatVersion = 1;

// The database files whose stamps the index records.
enum Watched { StatusFile, InfoDirectory, UpdatesDirectory, RootDirectory, WatchedCount };
using DatabaseStamps = std::array<FileStamp, WatchedCount>;

struct StringRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct IndexHeader {
    std::array<char, 8> magic{};
    std::uint32_t formatVersion = 0;
    std::uint32_t headerSize = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t checksum = 0; // over every byte after this field
    DatabaseStamps stamps{};
    StringRef dpkgRoot;
    StringRef fileSystemRoot;
    std::uint32_t packageCount = 0;
    std::uint32_t directoryCount = 0;
    std::uint32_t fileCount = 0;
    std::uint32_t reserved = 0;
    std::uint64_t packagesOffset = 0;
    std::uint64_t directoriesOffset = 0;
    std::uint64_t filesOffset = 0;
    std::uint64_t poolOffset = 0;
    std::uint64_t poolSize = 0;
};
constexpr std::size_t ChecksumEnd = offsetof(IndexHeader, checksum) + sizeof(std::uint64_t);

struct PackageSlot {
    StringRef name;
    StringRef architecture;
    StringRef version;
};

struct DirectorySlot {
    StringRef path;
    std::uint32_t firstFile = 0;
    std::uint32_t fileCount = 0;
};

struct FileSlot {
    StringRef name;
    std::uint32_t package = 0;
};

static_assert(std::is_trivially_copyable_v<IndexHeader> && sizeof(IndexHeader) == 296);
static_assert(sizeof(PackageSlot) == 24 && sizeof(DirectorySlot) == 16 && sizeof(FileSlot) == 12);

// A 64-bit check value over the index body. Each step is a bijection of the running value, so a change in
// any single 8-byte word always changes the result; it reads a word at a time to keep loading fast.
std::uint64_t contentChecksum(std::string_view bytes) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t value = 0x243F6A8885A308D3ULL ^ bytes.size();
    auto mix = [&](std::uint64_t word) {
        value = (value ^ word) * multiplier;
        value ^= value >> 32;
    };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    return value;
}

// The index file's bytes, checked once when loaded and then searched in place.
class PackageIndex {
public:
    // The index in `bytes`; nullopt when they are not a complete, intact index of this format.
    static std::optional<PackageIndex> fromBytes(std::string bytes) {
        IndexHeader header;
        if (bytes.size() < sizeof header)
            return std::nullopt;
        std::memcpy(&header, bytes.data(), sizeof header);
        const std::uint64_t size = bytes.size();
        auto fits = [&](std::uint64_t offset, std::uint64_t count, std::uint64_t recordSize) {
            return offset >= sizeof header && offset <= size && count <= (size - offset) / recordSize;
        };
        if (header.magic != IndexMagic || header.formatVersion != IndexFormatVersion ||
            header.headerSize != sizeof header || header.fileSize != size ||
            !fits(header.packagesOffset, header.packageCount, sizeof(PackageSlot)) ||
            !fits(header.directoriesOffset, header.directoryCount, sizeof(DirectorySlot)) ||
            !fits(header.filesOffset, header.fileCount, sizeof(FileSlot)) || !fits(header.poolOffset, header.poolSize, 1))
            return std::nullopt;
        if (contentChecksum(std::string_view(bytes).substr(ChecksumEnd)) != header.checksum)
            return std::nullopt;
        return PackageIndex(std::move(bytes), header);
    }

    // Whether the index was made from the database in its present state.
    bool describes(const DatabaseStamps& stamps, std::string_view dpkgRoot, std::string_view fileSystemRoot) const {
        return m_header.stamps == stamps && text(m_header.dpkgRoot) == dpkgRoot &&
               text(m_header.fileSystemRoot) == fileSystemRoot;
    }

    // The package that lists the file `name` in the canonical directory `directory`; nullopt when none does.
    std::optional<PackageFacts> find(std::string_view directory, std::string_view name) const {
        std::uint32_t low = 0;
        std::uint32_t high = m_header.directoryCount;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const auto slot = record<DirectorySlot>(m_header.directoriesOffset, middle);
            const auto path = text(slot.path);
            if (!path)
                return std::nullopt;
            if (*path == directory)
                return findFile(slot, name);
            if (*path < directory)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }

private:
    PackageIndex(std::string bytes, const IndexHeader& header) : m_bytes(std::move(bytes)), m_header(header) {}

    std::optional<PackageFacts> findFile(const DirectorySlot& directory, std::string_view name) const {
        if (directory.firstFile > m_header.fileCount || directory.fileCount > m_header.fileCount - directory.firstFile)
            return std::nullopt;
        std::uint32_t low = directory.firstFile;
        std::uint32_t high = directory.firstFile + directory.fileCount;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const auto slot = record<FileSlot>(m_header.filesOffset, middle);
            const auto fileName = text(slot.name);
            if (!fileName)
                return std::nullopt;
            if (*fileName == name)
                return facts(slot.package);
            if (*fileName < name)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }

    std::optional<PackageFacts> facts(std::uint32_t package) const {
        if (package >= m_header.packageCount)
            return std::nullopt;
        const auto slot = record<PackageSlot>(m_header.packagesOffset, package);
        const auto name = text(slot.name);
        const auto architecture = text(slot.architecture);
        const auto version = text(slot.version);
        if (!name || !architecture || !version)
            return std::nullopt;
        return PackageFacts{std::string(*name), std::string(*architecture), std::string(*version)};
    }

    // Record `index` of the table at `offset`; fromBytes checked that the table lies inside the bytes.
    template <typename Slot>
    Slot record(std::uint64_t offset, std::uint32_t index) const {
        Slot slot;
        std::memcpy(&slot, m_bytes.data() + offset + std::uint64_t{index} * sizeof(Slot), sizeof(Slot));
        return slot;
    }

    std::optional<std::string_view> text(StringRef ref) const {
        if (ref.offset > m_header.poolSize || ref.length > m_header.poolSize - ref.offset)
            return std::nullopt;
        return std::string_view(m_bytes).substr(m_header.poolOffset + ref.offset, ref.length);
    }

    std::string m_bytes;
    IndexHeader m_header;
};

// Collects the strings of a new index.
class StringPool {
public:
    StringRef add(std::string_view text) {
        if (m_bytes.size() + text.size() > UINT32_MAX)
            throw std::length_error("package index too large");
        const StringRef ref{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text.size())};
        m_bytes += text;
        return ref;
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

template <typename Slot>
void appendTable(std::string& out, const std::vector<Slot>& slots) {
    out.append(reinterpret_cast<const char*>(slots.data()), slots.size() * sizeof(Slot));
    out.resize((out.size() + 7) & ~std::size_t{7}, '\0');
}

// Reads every installed package's file list and makes the index bytes. Listed paths are resolved up to
// their last component (a listed symbolic link stays itself); entries that turn out to be directories of
// other entries are left out, and of two packages listing the same path the first in status order keeps it.
std::string buildIndex(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                       const DatabaseStamps& stamps, const std::vector<PackageRecord>& packages,
                       PathResolver& resolver) {
    struct Listed {
        std::uint32_t directory;
        std::uint32_t package;
        std::string_view name; // into `lists`
    };
    std::deque<std::string> lists; // a deque keeps its elements in place, so the views stay valid
    std::vector<std::string> directories;
    std::unordered_map<std::string, std::uint32_t> directoryIds; // canonical path -> index in directories
    std::unordered_map<std::string, std::uint32_t> rawDirectories; // as listed -> index in directories
    std::vector<Listed> listed;

    for (std::uint32_t package = 0; package < packages.size(); ++package) {
        auto list = readFileList(dpkgRoot, packages[package]);
        if (!list)
            continue;
        const std::string_view text = lists.emplace_back(std::move(*list));
        std::string_view lastRaw;
        std::uint32_t lastId = 0;
        bool haveLast = false;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t newline = std::min(text.find('\n', at), text.size());
            const std::string_view line = text.substr(at, newline - at);
            at = newline + 1;
            const std::size_t slash = line.rfind('/');
            if (line.empty() || line.front() != '/')
                continue;
            const std::string_view raw = line.substr(0, slash);
            const std::string_view name = line.substr(slash + 1);
            if (name.empty() || name == "." || name == "..")
                continue; // a directory spelled with a trailing slash or dot
            if (!haveLast || raw != lastRaw) {
                auto [slot, fresh] = rawDirectories.try_emplace(std::string(raw), 0);
                if (fresh) {
                    std::string canonical = resolver.resolve(raw, true);
                    const auto [id, added] =
                        directoryIds.try_emplace(canonical, static_cast<std::uint32_t>(directories.size()));
                    if (added)
                        directories.push_back(std::move(canonical));
                    slot->second = id->second;
                }
                lastRaw = raw;
                lastId = slot->second;
                haveLast = true;
            }
            listed.push_back({lastId, package, name});
        }
    }

    // Directories have no owner: drop every entry that is itself the directory of other entries.
    std::string path;
    std::erase_if(listed, [&](const Listed& entry) {
        path.assign(directories[entry.directory]).append("/").append(entry.name);
        return directoryIds.contains(path);
    });

    std::vector<std::uint32_t> order(directories.size());
    for (std::uint32_t id = 0; id < order.size(); ++id)
        order[id] = id;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return directories[a] < directories[b]; });
    std::vector<std::uint32_t> rank(directories.size());
    for (std::uint32_t position = 0; position < order.size(); ++position)
        rank[order[position]] = position;
    auto before = [&](const Listed& a, const Listed& b) {
        return rank[a.directory] != rank[b.directory] ? rank[a.directory] < rank[b.directory] : a.name < b.name;
    };
    std::stable_sort(listed.begin(), listed.end(), before);
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const Listed& a, const Listed& b) {
                                 return a.directory == b.directory && a.name == b.name;
                             }),
                 listed.end());
    if (listed.size() > UINT32_MAX)
        throw std::length_error("package index too large");

    StringPool pool;
    IndexHeader header;
    header.magic = IndexMagic;
    header.formatVersion = IndexFormatVersion;
    header.headerSize = sizeof header;
    header.stamps = stamps;
    header.dpkgRoot = pool.add(dpkgRoot);
    header.fileSystemRoot = pool.add(fileSystemRoot);

    std::vector<PackageSlot> packageSlots;
    packageSlots.reserve(packages.size());
    for (const PackageRecord& record : packages)
        packageSlots.push_back({pool.add(record.name), pool.add(record.architecture), pool.add(record.version)});

    std::vector<DirectorySlot> directorySlots;
    std::vector<FileSlot> fileSlots;
    fileSlots.reserve(listed.size());
    for (const Listed& entry : listed) {
        if (directorySlots.empty() || rank[entry.directory] != rank[listed[fileSlots.size() - 1].directory])
            directorySlots.push_back({pool.add(directories[entry.directory]),
                                      static_cast<std::uint32_t>(fileSlots.size()), 0});
        ++directorySlots.back().fileCount;
        fileSlots.push_back({pool.add(entry.name), entry.package});
    }

    header.packageCount = static_cast<std::uint32_t>(packageSlots.size());
    header.directoryCount = static_cast<std::uint32_t>(directorySlots.size());
    header.fileCount = static_cast<std::uint32_t>(fileSlots.size());

    std::string out(sizeof header, '\0');
    header.packagesOffset = out.size();
    appendTable(out, packageSlots);
    header.directoriesOffset = out.size();
    appendTable(out, directorySlots);
    header.filesOffset = out.size();
    appendTable(out, fileSlots);
    header.poolOffset = out.size();
    header.poolSize = pool.bytes().size();
    out += pool.bytes();
    header.fileSize = out.size();
    std::memcpy(out.data(), &header, sizeof header);
    header.checksum = contentChecksum(std::string_view(out).substr(ChecksumEnd));
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

// A name for the index of this database under this root, so that several databases can share the cache.
std::string indexFileName(const std::string& dpkgRoot, const std::string& fileSystemRoot) {
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a: stable across runs and builds, unlike std::hash
    for (const std::string* part : {&dpkgRoot, &fileSystemRoot}) {
        for (const char c : *part + '\0') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ULL;
        }
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "dpkg-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(hash >> shift) & 0xF];
    return name + ".index";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

struct PackageDatabase::State {
    State(std::string dpkg, std::string root, std::string cache)
        : dpkgRoot(std::move(dpkg)), fileSystemRoot(root.empty() ? "/" : std::move(root)),
          cacheDirectory(std::move(cache)), resolver(fileSystemRoot) {}

    // Loads the index from the cache, or builds it (and stores it) when the cached one is missing, stale
    // or damaged. Leaves `index` empty when the status file cannot be read.
    void load() {
        loaded = true;
        DatabaseStamps stamps;
        stamps[StatusFile] = stampOf(dpkgRoot + "/status");
        stamps[InfoDirectory] = stampOf(dpkgRoot + "/info");
        stamps[UpdatesDirectory] = stampOf(dpkgRoot + "/updates");
        stamps[RootDirectory] = stampOf(fileSystemRoot);
        if (!stamps[StatusFile].present)
            return;

        const std::string indexPath =
            cacheDirectory.empty() ? std::string() : cacheDirectory + '/' + indexFileName(dpkgRoot, fileSystemRoot);
        if (!indexPath.empty()) {
            if (auto bytes = readWholeFile(indexPath, MaxIndexBytes)) {
                auto cached = PackageIndex::fromBytes(std::move(*bytes));
                if (cached && cached->describes(stamps, dpkgRoot, fileSystemRoot)) {
                    index = std::move(cached);
                    return;
                }
            }
        }
        // The stamps were taken before reading, so a change made while the files are read leaves an index
        // that the next load finds stale.
        const auto packages = readInstalledPackages(dpkgRoot);
        if (!packages)
            return;
        std::string bytes = buildIndex(dpkgRoot, fileSystemRoot, stamps, *packages, resolver);
        if (!indexPath.empty())
            writeAtomically(cacheDirectory, indexPath, bytes);
        index = PackageIndex::fromBytes(std::move(bytes));
    }

    std::optional<PackageFacts> find(const std::string& canonical) const {
        const std::size_t slash = canonical.rfind('/');
        if (slash == std::string::npos)
            return std::nullopt; // the root itself
        const std::string_view view = canonical;
        return index->find(view.substr(0, slash), view.substr(slash + 1));
    }

    std::string dpkgRoot;
    std::string fileSystemRoot;
    std::string cacheDirectory;
    bool loaded = false;
    std::optional<PackageIndex> index;
    PathResolver resolver;
};

PackageDatabase::PackageDatabase(std::string dpkgRoot, std::string fileSystemRoot, std::string cacheDirectory)
    : m_state(std::make_unique<State>(std::move(dpkgRoot), std::move(fileSystemRoot), std::move(cacheDirectory))) {}

PackageDatabase::~PackageDatabase() = default;
PackageDatabase::PackageDatabase(PackageDatabase&&) noexcept = default;
PackageDatabase& PackageDatabase::operator=(PackageDatabase&&) noexcept = default;

std::optional<PackageFacts> PackageDatabase::ownerOf(const std::string& path) {
    if (!m_state || path.empty() || path.front() != '/')
        return std::nullopt;
    try {
        if (!m_state->loaded)
            m_state->load();
        if (!m_state->index)
            return std::nullopt;
        // The file the path leads to first; then the path itself, for a link that a package lists but whose
        // target no package does.
        const std::string target = m_state->resolver.resolve(path, true);
        if (auto owner = m_state->find(target))
            return owner;
        const std::string itself = m_state->resolver.resolve(path, false);
        if (itself != target)
            return m_state->find(itself);
        return std::nullopt;
    } catch (const std::exception&) {
        // Only running out of memory (or an index past 4 GiB) gets here; a lookup reports that as no owner.
        return std::nullopt;
    }
}

} // namespace tambrix::platform::linuxos
