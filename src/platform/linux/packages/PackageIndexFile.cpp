/*
 * Checks, searches and names the index file, and gathers its strings. An index can only be
 * obtained through fromBytes, which verifies the header, the table bounds and the checksum before
 * the bytes are kept. A lookup then goes from the directory table to that directory's run of files
 * and on to the package table, resolving strings through the pool at each step. References inside
 * the records are checked when they are used, and a bad one gives the same empty answer as a
 * missing path.
 */
#include "platform/linux/packages/PackageIndexFile.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace tambrix::platform::linuxos::detail {

std::optional<PackageIndex> PackageIndex::fromBytes(std::string bytes) {
    IndexHeader header;
    if (bytes.size() < sizeof header)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::uint64_t size = bytes.size();
    // Dividing the remaining space avoids a product that could overflow, and the offset is
    // compared first so that the subtraction cannot wrap. In 400 bytes, a file table at 352 has 48
    // left and can hold at most 4 records of 12.
    auto fits = [&](std::uint64_t offset, std::uint64_t count, std::uint64_t recordSize) {
        return offset >= sizeof header && offset <= size && count <= (size - offset) / recordSize;
    };
    if (header.magic != IndexMagic || header.formatVersion != IndexFormatVersion ||
        header.headerSize != sizeof header || header.fileSize != size ||
        !fits(header.packagesOffset, header.packageCount, sizeof(PackageSlot)) ||
        !fits(header.directoriesOffset, header.directoryCount, sizeof(DirectorySlot)) ||
        !fits(header.filesOffset, header.fileCount, sizeof(FileSlot)) ||
        !fits(header.poolOffset, header.poolSize, 1))
        return std::nullopt;
    if (contentChecksum(std::string_view(bytes).substr(ChecksumEnd)) != header.checksum)
        return std::nullopt;
    return PackageIndex(std::move(bytes), header);
}

// A root string that reaches outside the pool yields nullopt, which compares unequal to any text,
// so such an index counts as not matching.
bool PackageIndex::describes(const DatabaseStamps& stamps, std::string_view dpkgRoot,
                             std::string_view fileSystemRoot) const {
    return m_header.stamps == stamps && text(m_header.dpkgRoot) == dpkgRoot &&
           text(m_header.fileSystemRoot) == fileSystemRoot;
}

// The order must be the plain byte order of std::string comparison that the builder sorted by.
// With five records the search probes 2, then 4 if the wanted string is greater, then 3 if it is
// less than that one. An empty range returns nullopt at once.
template <typename Slot>
std::optional<Slot> PackageIndex::search(std::uint64_t offset, std::uint32_t low, std::uint32_t high,
                                         StringRef Slot::*key, std::string_view wanted) const {
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const auto slot = record<Slot>(offset, middle);
        const auto found = text(slot.*key);
        if (!found)
            return std::nullopt;
        if (*found == wanted)
            return slot;
        if (*found < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

std::optional<PackageFacts> PackageIndex::find(std::string_view directory, std::string_view name) const {
    const auto slot =
        search(m_header.directoriesOffset, 0, m_header.directoryCount, &DirectorySlot::path, directory);
    return slot ? findFile(*slot, name) : std::nullopt;
}

PackageIndex::PackageIndex(std::string bytes, const IndexHeader& header)
    : m_bytes(std::move(bytes)), m_header(header) {}

std::optional<PackageFacts> PackageIndex::findFile(const DirectorySlot& directory,
                                                   std::string_view name) const {
    // Comparing with the remainder keeps firstFile + fileCount from wrapping in 32 bits. Of 10
    // files, a run of 3 from position 8 is refused because only 2 are left.
    if (directory.firstFile > m_header.fileCount ||
        directory.fileCount > m_header.fileCount - directory.firstFile)
        return std::nullopt;
    const auto slot = search(m_header.filesOffset, directory.firstFile,
                             directory.firstFile + directory.fileCount, &FileSlot::name, name);
    return slot ? facts(slot->package) : std::nullopt;
}

std::optional<PackageFacts> PackageIndex::facts(std::uint32_t package) const {
    if (package >= m_header.packageCount)
        return std::nullopt;
    const auto slot = record<PackageSlot>(m_header.packagesOffset, package);
    const auto name = text(slot.name);
    const auto architecture = text(slot.architecture);
    const auto version = text(slot.version);
    if (!name || !architecture || !version)
        return std::nullopt;
    // The views point into m_bytes, so the strings are copied to let the result outlive the index.
    return PackageFacts{std::string(*name), std::string(*architecture), std::string(*version)};
}

std::optional<std::string_view> PackageIndex::text(StringRef ref) const {
    // An empty string right at the end of the pool is accepted; the order of the two tests keeps
    // the subtraction from wrapping.
    if (ref.offset > m_header.poolSize || ref.length > m_header.poolSize - ref.offset)
        return std::nullopt;
    return std::string_view(m_bytes).substr(m_header.poolOffset + ref.offset, ref.length);
}

// The reference is taken before appending, so its offset is where the new text begins. Equal
// strings are stored again each time.
StringRef StringPool::add(std::string_view text) {
    if (m_bytes.size() + text.size() > UINT32_MAX)
        throw std::length_error("package index too large");
    const StringRef ref{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text.size())};
    m_bytes += text;
    return ref;
}

std::string indexFileName(const std::string& dpkgRoot, const std::string& fileSystemRoot) {
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a: stable across runs and builds, unlike std::hash
    for (const std::string* part : {&dpkgRoot, &fileSystemRoot}) {
        // The added zero byte marks where each part ends, so "/a" with "b" and "/" with "ab" feed
        // different bytes to the hash.
        for (const char c : *part + '\0') {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ULL;
        }
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "dpkg-";
    // Starts at the top four bits and keeps leading zeros, so the hash always takes 16 digits.
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(hash >> shift) & 0xF];
    return name + ".index";
}

} // namespace tambrix::platform::linuxos::detail
