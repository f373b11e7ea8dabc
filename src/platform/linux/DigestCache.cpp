#include "platform/linux/DigestCache.h"

#include "platform/linux/ContentChecksum.h"
#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/OwnedFolder.h"
#include "platform/linux/StandardErrorNote.h"

#include <cstring>
#include <exception>

namespace tambrix::platform::linuxos {

namespace {

// "TBXDIGST", the format version (32 bits), a check value (64 bits) over every byte after it, the entry
// count (32 bits); then per entry the five version fields (64 bits each), the SHA-256 and the MD5. Numbers
// are little-endian.
constexpr char Magic[8] = {'T', 'B', 'X', 'D', 'I', 'G', 'S', 'T'};
constexpr std::uint32_t Version = 1;
constexpr std::size_t ChecksumAt = 12;
constexpr std::size_t CountAt = 20;
constexpr std::size_t HeaderSize = 24;
constexpr std::size_t EntrySize = 5 * 8 + 32 + 16;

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

template <std::size_t N>
void readBytes(std::string_view bytes, std::size_t at, std::array<std::uint8_t, N>& out) {
    std::memcpy(out.data(), bytes.data() + at, N);
}

} // namespace

std::size_t DigestCache::VersionHash::operator()(const ContentVersion& version) const noexcept {
    std::uint64_t hash = version.identity.inode * 0x9e3779b97f4a7c15ull ^ version.identity.device;
    hash = (hash ^ static_cast<std::uint64_t>(version.changed)) * 0x9e3779b97f4a7c15ull;
    return std::hash<std::uint64_t>{}(hash ^ version.size);
}

DigestCache::DigestCache(std::string directory, std::string fileName)
    : m_directory(std::move(directory)), m_fileName(std::move(fileName)) {}

void DigestCache::load() {
    m_loaded = true;
    if (m_fileName.empty())
        return;
    std::string why;
    const std::optional<OwnedFolder> folder = OwnedFolder::open(m_directory, false, why);
    if (!folder) {
        // Another user's folder, or a link to elsewhere: its entries are not trusted, and nothing is written.
        if (!why.empty()) {
            NoteCacheFolderRefused(m_directory, why);
            m_untrusted = true;
        }
        return;
    }
    const auto bytes = folder->readOwnFile(m_fileName, HeaderSize + MaxEntries * EntrySize, why);
    if (!why.empty())
        NoteOnStandardError(m_directory + '/' + m_fileName + " is ignored: it " + why);
    absorb(bytes);
}

void DigestCache::absorb(const std::optional<std::string>& bytes) {
    if (const auto saved = bytes ? parse(*bytes) : std::nullopt)
        for (const Entry& entry : *saved)
            m_entries.emplace(entry.version, Known{entry.digests, false});
}

std::optional<RawDigests> DigestCache::find(const ContentVersion& version) {
    if (!m_loaded)
        load();
    const auto found = m_entries.find(version);
    if (found == m_entries.end())
        return std::nullopt;
    found->second.used = true;
    return found->second.digests;
}

void DigestCache::add(const ContentVersion& version, const RawDigests& digests) {
    if (!m_loaded)
        load();
    m_entries[version] = Known{digests, true};
    m_gained = true;
}

bool DigestCache::save() noexcept {
    if (!m_gained || m_fileName.empty())
        return true;
    if (m_untrusted)
        return false;
    try {
        std::string why;
        const std::optional<OwnedFolder> folder = OwnedFolder::open(m_directory, true, why);
        if (!folder) {
            if (!why.empty())
                NoteCacheFolderRefused(m_directory, why);
            return false;
        }
        // Entries that other processes saved since this one read the file are kept.
        const auto merged = [this](const std::optional<std::string>& current) {
            absorb(current);
            std::vector<Entry> entries;
            entries.reserve(m_entries.size());
            const bool full = m_entries.size() > MaxEntries;
            for (const auto& [version, known] : m_entries)
                if (!full || known.used)
                    entries.push_back({version, known.digests});
            if (entries.size() > MaxEntries)
                entries.resize(MaxEntries);
            return serialize(entries);
        };
        if (!detail::mergeAtomically(*folder, m_fileName, HeaderSize + MaxEntries * EntrySize, merged))
            return false;
        m_gained = false;
        return true;
    } catch (const std::exception&) {
        return false; // out of memory: the cache only saves work, so it is simply not written
    }
}

std::optional<std::vector<DigestCache::Entry>> DigestCache::parse(std::string_view bytes) {
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0 ||
        readValue(bytes, 8, 4) != Version)
        return std::nullopt;
    const std::uint64_t count = readValue(bytes, CountAt, 4);
    if (count > MaxEntries || bytes.size() != HeaderSize + count * EntrySize ||
        readValue(bytes, ChecksumAt, 8) != detail::contentChecksum(bytes.substr(CountAt)))
        return std::nullopt;
    std::vector<Entry> entries(count);
    std::size_t at = HeaderSize;
    for (Entry& entry : entries) {
        entry.version = {{readValue(bytes, at, 8), readValue(bytes, at + 8, 8)},
                         readValue(bytes, at + 16, 8),
                         static_cast<std::int64_t>(readValue(bytes, at + 24, 8)),
                         static_cast<std::int64_t>(readValue(bytes, at + 32, 8))};
        readBytes(bytes, at + 40, entry.digests.sha256);
        readBytes(bytes, at + 72, entry.digests.md5);
        at += EntrySize;
    }
    return entries;
}

std::string DigestCache::serialize(const std::vector<Entry>& entries) {
    std::string out(Magic, sizeof Magic);
    appendValue(out, Version, 4);
    appendValue(out, 0, 8); // the check value, once the rest is written
    appendValue(out, entries.size(), 4);
    for (const Entry& entry : entries) {
        appendValue(out, entry.version.identity.device, 8);
        appendValue(out, entry.version.identity.inode, 8);
        appendValue(out, entry.version.size, 8);
        appendValue(out, static_cast<std::uint64_t>(entry.version.modified), 8);
        appendValue(out, static_cast<std::uint64_t>(entry.version.changed), 8);
        out.append(reinterpret_cast<const char*>(entry.digests.sha256.data()), entry.digests.sha256.size());
        out.append(reinterpret_cast<const char*>(entry.digests.md5.data()), entry.digests.md5.size());
    }
    const std::uint64_t checksum = detail::contentChecksum(std::string_view(out).substr(CountAt));
    for (std::size_t index = 0; index < 8; ++index)
        out[ChecksumAt + index] = static_cast<char>((checksum >> (8 * index)) & 0xff);
    return out;
}

} // namespace tambrix::platform::linuxos
