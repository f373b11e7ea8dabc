/*
 * Remembers the kind of each mapped file across processes, keyed by the file's version. The first
 * kindOf() loads the saved file into m_entries; later calls answer from that map or run the
 * classifier and mark the cache as gained. save() writes only after such a gain, first merging
 * what the file holds by then. parse() and serialize() share one byte layout and must change
 * together. A folder that is refused sets m_untrusted, which stops later saves while lookups go on
 * in memory.
 */
#include "platform/linux/proc/KindCache.h"

#include "platform/linux/ContentChecksum.h"
#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/OwnedFolder.h"
#include "platform/linux/StandardErrorNote.h"

#include <cstring>
#include <exception>

#include <sys/stat.h>

namespace tambrix::platform::linuxos {

namespace {

// "TBXKINDS", the format version (32 bits), a check value (64 bits) over every byte after it, the entry
// count (32 bits); then per entry the five identity fields and the kind, each a 64-bit value. Numbers are
// little-endian.
constexpr char Magic[8] = {'T', 'B', 'X', 'K', 'I', 'N', 'D', 'S'};
// parse() refuses any other number, so a change of layout needs a new one to keep old files from
// being misread.
constexpr std::uint32_t Version = 2;
// The offsets follow from the field widths: 8 + 4 = 12 for the check value, 12 + 8 = 20 for the
// count, 20 + 4 = 24 for the first entry.
constexpr std::size_t ChecksumAt = 12;
constexpr std::size_t CountAt = 20;
constexpr std::size_t HeaderSize = 24;
constexpr std::size_t EntrySize = 6 * 8;

// The caller must have checked that `width` bytes, at most 8, exist at `at`. Bytes 02 01 with
// width 2 give 0x0102.
std::uint64_t readValue(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[at + index])} << (8 * index);
    return value;
}

void appendValue(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t index = 0; index < width; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<FileVersion> VersionOf(const MappedFile& file) {
    struct stat info {};
    // The path may now lead to a replacement file, so its inode must still be the mapped one. The
    // device is not compared here.
    if (file.deleted || ::stat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_ino != file.inode)
        return std::nullopt;
    return FileVersion{file.identity(), static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                       nanoseconds(info.st_ctim)};
}

// The modification time is left out of the hash; versions differing only in it share a bucket and
// are told apart by operator==.
std::size_t KindCache::VersionHash::operator()(const FileVersion& version) const noexcept {
    std::uint64_t hash = version.identity.inode * 0x9e3779b97f4a7c15ull ^ version.identity.device;
    hash = (hash ^ static_cast<std::uint64_t>(version.changed)) * 0x9e3779b97f4a7c15ull;
    return std::hash<std::uint64_t>{}(hash ^ version.size);
}

KindCache::KindCache(std::string directory, std::string path)
    : m_directory(std::move(directory)), m_path(std::move(path)) {}

void KindCache::load() {
    // Set before anything can fail, so an unusable file is tried once and not at every lookup.
    m_loaded = true;
    if (m_path.empty())
        return;
    const std::optional<OwnedFolder> folder = openFolder(false);
    if (!folder)
        return;
    std::string why;
    const auto bytes = folder->readOwnFile(fileName(), HeaderSize + MaxEntries * EntrySize, why);
    if (!why.empty())
        NoteOnStandardError(m_path + " is ignored: it " + why);
    absorb(bytes);
}

std::optional<OwnedFolder> KindCache::openFolder(bool create) {
    std::string why;
    std::optional<OwnedFolder> folder = OwnedFolder::open(m_directory, create, why);
    // Another user's folder, or a link to elsewhere: its entries are not trusted, and nothing is written.
    if (!folder && !why.empty()) {
        NoteCacheFolderRefused(m_directory, why);
        m_untrusted = true;
    }
    return folder;
}

// emplace() leaves a known version untouched, so this process's own kind and `used` mark survive a
// merge. Added entries start unused and are the first to go when the cache is full.
void KindCache::absorb(const std::optional<std::string>& bytes) {
    if (const auto saved = bytes ? parse(*bytes) : std::nullopt)
        for (const Entry& entry : *saved)
            m_entries.emplace(entry.version, Known{entry.kind, false});
}

ExecutableKind KindCache::kindOf(const MappedFile& file, const Classifier& classify) {
    if (!m_loaded)
        load();
    const std::optional<FileVersion> before = VersionOf(file);
    if (before) {
        if (const auto found = m_entries.find(*before); found != m_entries.end()) {
            found->second.used = true;
            return found->second.kind;
        }
    }
    const ExecutableKind kind = classify(file);
    // A file that changed while its header was read is not remembered under either version.
    if (before && VersionOf(file) == before) {
        // A file without a version, such as a deleted one, never gets here and is classified at
        // each call.
        m_entries[*before] = Known{kind, true};
        m_gained = true;
    }
    return kind;
}

bool KindCache::save() noexcept {
    if (!m_gained || m_path.empty())
        return true;
    if (m_untrusted)
        return false;
    try {
        const std::optional<OwnedFolder> folder = openFolder(true);
        if (!folder)
            return false;
        // Entries that other processes saved since this one read the file are kept: checks that run at
        // the same time each add what they judged.
        const auto merged = [this](const std::optional<std::string>& current) {
            // Absorbing comes first so that the size test counts the other processes' entries too.
            // With 65530 entries here and 10 new ones from the file, 65540 exceeds 65536 and only
            // the used ones are written.
            absorb(current);
            std::vector<Entry> entries;
            entries.reserve(m_entries.size());
            const bool full = m_entries.size() > MaxEntries;
            for (const auto& [version, known] : m_entries)
                if (!full || known.used)
                    entries.push_back({version, known.kind});
            // Reached when the used entries alone exceed the limit; which ones are cut depends on
            // the map's order.
            if (entries.size() > MaxEntries)
                entries.resize(MaxEntries);
            return serialize(entries);
        };
        if (!detail::mergeAtomically(*folder, fileName(), HeaderSize + MaxEntries * EntrySize, merged))
            return false;
        // Cleared only after a successful write, so a failed save is tried again by the next call.
        m_gained = false;
        return true;
    } catch (const std::exception&) {
        return false; // out of memory: the cache only saves work, so it is simply not written
    }
}

std::string KindCache::fileName() const {
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return m_path.substr(m_path.rfind('/') + 1);
}

std::optional<std::vector<KindCache::Entry>> KindCache::parse(std::string_view bytes) {
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0 ||
        readValue(bytes, 8, 4) != Version)
        return std::nullopt;
    const std::uint64_t count = readValue(bytes, CountAt, 4);
    // The count is bounded before it is used in the size, which must match exactly: 2 entries need
    // 24 + 2 * 48 = 120 bytes. This also keeps every read in the loop inside the bytes.
    if (count > MaxEntries || bytes.size() != HeaderSize + count * EntrySize ||
        readValue(bytes, ChecksumAt, 8) != detail::contentChecksum(bytes.substr(CountAt)))
        return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t at = HeaderSize; at < bytes.size(); at += EntrySize) {
        const std::uint64_t kind = readValue(bytes, at + 40, 8);
        // Relies on Other being the last enumerator. One value beyond it rejects the whole file.
        if (kind > static_cast<std::uint64_t>(ExecutableKind::Other))
            return std::nullopt;
        entries.push_back({FileVersion{{readValue(bytes, at, 8), readValue(bytes, at + 8, 8)},
                                       readValue(bytes, at + 16, 8),
                                       static_cast<std::int64_t>(readValue(bytes, at + 24, 8)),
                                       static_cast<std::int64_t>(readValue(bytes, at + 32, 8))},
                           static_cast<ExecutableKind>(kind)});
    }
    return entries;
}

// Does not limit the number of entries itself; parse() would refuse a result with more than
// MaxEntries, so save() trims the list beforehand.
std::string KindCache::serialize(const std::vector<Entry>& entries) {
    std::string out(Magic, sizeof Magic);
    appendValue(out, Version, 4);
    appendValue(out, 0, 8); // the check value, once the rest is written
    appendValue(out, entries.size(), 4);
    for (const Entry& entry : entries) {
        appendValue(out, entry.version.identity.device, 8);
        appendValue(out, entry.version.identity.inode, 8);
        appendValue(out, entry.version.size, 8);
        // Times before 1970 are negative; they pass through the unsigned form and parse() casts
        // them back unchanged.
        appendValue(out, static_cast<std::uint64_t>(entry.version.modified), 8);
        appendValue(out, static_cast<std::uint64_t>(entry.version.changed), 8);
        appendValue(out, static_cast<std::uint64_t>(entry.kind), 8);
    }
    // Starts at the count, just past the check value's own field, so filling that field in
    // afterwards does not alter the sum.
    const std::uint64_t checksum = detail::contentChecksum(std::string_view(out).substr(CountAt));
    for (std::size_t index = 0; index < 8; ++index)
        out[ChecksumAt + index] = static_cast<char>((checksum >> (8 * index)) & 0xff);
    return out;
}

} // namespace tambrix::platform::linuxos
