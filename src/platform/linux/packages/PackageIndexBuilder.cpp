/*
 * Turns the texts of the package file lists into the bytes of one searchable index. Each path is
 * split into a directory number and a name, and the names stay views into the stored list texts
 * until the string pool copies them. Directories are numbered as they are met, and both their
 * listed and their resolved spellings lead to that number. Grouping must come before the marking
 * of directories and before assembly, since both use the group bounds it computes. Unwanted
 * entries are only flagged along the way and are dropped when the file table is written.
 */
#include "platform/linux/packages/PackageIndexBuilder.h"

#include "platform/linux/packages/RootedPathResolver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace tambrix::platform::linuxos::detail {

std::string PackageIndexBuilder::image(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                                       const DatabaseStamps& stamps,
                                       const std::vector<PackageRecord>& packages) {
    // One more than the newlines covers a last line without one, so the count is an upper bound
    // and m_listed never reallocates while the lists are parsed.
    std::size_t lines = 0;
    for (const auto& [package, text] : m_lists)
        lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    m_listed.reserve(lines);
    for (const auto& [package, text] : m_lists)
        parseList(package, text);
    // File positions and counts are stored in 32 bits. Each directory written has at least one
    // file, so this one check keeps the casts for both tables in assemble from truncating.
    if (m_listed.size() > UINT32_MAX)
        throw std::length_error("package index too large");
    groupByDirectory();
    leaveOutDirectories();
    return assemble(dpkgRoot, fileSystemRoot, stamps, packages);
}

// Splits each accepted line at its last slash: "/usr/bin/env" gives the directory "/usr/bin" and
// the name "env", while "/usr" gives the empty directory, which is the root, and the name "usr".
void PackageIndexBuilder::parseList(std::uint32_t package, std::string_view text) {
    std::string_view lastRaw;
    std::uint32_t lastId = 0;
    bool haveLast = false;
    for (std::size_t at = 0; at < text.size();) {
        // Without a final newline the end of the text serves as the line end, and the step past it
        // then ends the loop.
        const std::size_t newline = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, newline - at);
        at = newline + 1;
        if (line.empty() || line.front() != '/' || line.size() >= PATH_MAX)
            continue; // not an absolute path, or longer than any path the kernel accepts
        const std::size_t slash = line.rfind('/');
        const std::string_view raw = line.substr(0, slash);
        const std::string_view name = line.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            continue; // a directory spelled with a trailing slash or dot
        // Neighbouring lines often share a directory, and comparing with the previous one saves
        // the map lookup. haveLast is needed because the root is spelled "", which equals the
        // initial lastRaw: without it, a first line such as "/usr" would take number 0 without any
        // directory being registered.
        if (!haveLast || raw != lastRaw) {
            lastRaw = raw;
            lastId = directoryOf(raw, 0);
            haveLast = true;
        }
        m_listed.push_back({lastId, package, name});
    }
}

std::string PackageIndexBuilder::assemble(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                                          const DatabaseStamps& stamps,
                                          const std::vector<PackageRecord>& packages) {
    std::size_t textBytes = dpkgRoot.size() + fileSystemRoot.size();
    for (const PackageRecord& record : packages)
        textBytes += record.name.size() + record.architecture.size() + record.version.size();
    for (const std::string& directory : m_directories)
        textBytes += directory.size();
    for (const Listed& entry : m_listed)
        textBytes += entry.name.size();

    // The estimate counts left-out names too, so it can be too high but not too low, and the pool
    // is filled without reallocating.
    StringPool pool(textBytes);
    IndexHeader header;
    header.magic = IndexMagic;
    header.formatVersion = IndexFormatVersion;
    header.headerSize = sizeof header;
    header.stamps = stamps;
    header.dpkgRoot = pool.add(dpkgRoot);
    header.fileSystemRoot = pool.add(fileSystemRoot);

    // Package slots keep the order of `packages`, because the package number in a file slot is an
    // index into this table.
    std::vector<PackageSlot> packageSlots;
    packageSlots.reserve(packages.size());
    for (const PackageRecord& record : packages)
        packageSlots.push_back(
            {pool.add(record.name), pool.add(record.architecture), pool.add(record.version)});

    std::vector<DirectorySlot> directorySlots;
    std::vector<FileSlot> fileSlots;
    fileSlots.reserve(m_listed.size());
    // Going by group instead of directory number writes the directories in path order and each
    // one's files in name order, which the binary searches of the reader depend on. A directory
    // whose entries are all left out, or that was only entered as a parent, gets no slot.
    for (std::uint32_t group = 0; group < m_directories.size(); ++group) {
        const auto firstFile = static_cast<std::uint32_t>(fileSlots.size());
        for (auto entry = groupBegin(group); entry != groupEnd(group); ++entry) {
            if (!entry->leftOut)
                fileSlots.push_back({pool.add(entry->name), entry->package});
        }
        if (fileSlots.size() > firstFile)
            directorySlots.push_back({pool.add(m_directories[m_order[group]]), firstFile,
                                      static_cast<std::uint32_t>(fileSlots.size() - firstFile)});
    }
    header.packageCount = static_cast<std::uint32_t>(packageSlots.size());
    header.directoryCount = static_cast<std::uint32_t>(directorySlots.size());
    header.fileCount = static_cast<std::uint32_t>(fileSlots.size());

    // Zero bytes hold the header's place until the offsets are known. The 32 spare bytes cover the
    // padding of three tables, at most 7 each. With one package, one directory and one file, the
    // tables start at 296, 320 and 336, and the pool at 352, after 12 bytes of file slot and 4 of
    // padding.
    std::string out(sizeof header, '\0');
    out.reserve(sizeof header + packageSlots.size() * sizeof(PackageSlot) +
                directorySlots.size() * sizeof(DirectorySlot) + fileSlots.size() * sizeof(FileSlot) + 32 +
                pool.bytes().size());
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
    // The checksum covers the header fields behind it as well, so the header has to be in place
    // before the sum is taken. The second copy changes only the checksum field, which lies outside
    // the summed range.
    std::memcpy(out.data(), &header, sizeof header);
    header.checksum = contentChecksum(std::string_view(out).substr(ChecksumEnd));
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

// Recurses towards the root until it meets a spelling it knows or one that must be resolved whole.
// If /lib links to usr/lib, "/lib/x86_64-linux-gnu" first gets the number of "/lib", whose
// canonical path is "/usr/lib", and then needs only its last component resolved below that.
std::uint32_t PackageIndexBuilder::directoryOf(std::string_view raw, int depth) {
    m_key.assign(raw); // a reused key spares an allocation for each lookup
    if (const auto known = m_rawDirectories.find(m_key); known != m_rawDirectories.end())
        return known->second;
    const std::size_t slash = raw.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? raw : raw.substr(slash + 1);
    std::string canonical;
    if (raw.empty() || slash == std::string_view::npos || name.empty() || name == "." || name == ".." ||
        depth > 64) {
        canonical = m_resolver.resolve(raw, true);
    } else {
        const std::uint32_t parent = directoryOf(raw.substr(0, slash), depth + 1);
        canonical = m_resolver.child(m_directories[parent], name);
    }
    // The map copies the key, so `canonical` is still intact for the move below. The number is the
    // size before the push, which keeps each number equal to its index in m_directories. Two
    // spellings of one directory end up with the same number.
    const auto [id, added] =
        m_directoryIds.try_emplace(canonical, static_cast<std::uint32_t>(m_directories.size()));
    if (added)
        m_directories.push_back(std::move(canonical));
    // The key is built from `raw` again because the recursive call has overwritten m_key.
    m_rawDirectories.emplace(std::string(raw), id->second);
    return id->second;
}

// A counting sort by directory position, followed by a sort of each group by itself. Numbers stay
// as they were assigned; m_rank translates them to positions.
void PackageIndexBuilder::groupByDirectory() {
    const std::size_t count = m_directories.size();
    m_order.resize(count);
    for (std::uint32_t id = 0; id < count; ++id)
        m_order[id] = id;
    std::sort(m_order.begin(), m_order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return m_directories[a] < m_directories[b]; });
    m_rank.resize(count);
    for (std::uint32_t position = 0; position < count; ++position)
        m_rank[m_order[position]] = position;

    // Each count is stored one place further on, so that the running sum turns it into a start.
    // Groups of 2, 0 and 3 entries give 0, 2, 0, 3 and then 0, 2, 2, 5: the empty group begins and
    // ends at 2, and the extra last element closes the final group.
    m_groupStart.assign(count + 1, 0);
    for (const Listed& entry : m_listed)
        ++m_groupStart[m_rank[entry.directory] + 1];
    for (std::size_t group = 0; group < count; ++group)
        m_groupStart[group + 1] += m_groupStart[group];
    std::vector<Listed> grouped(m_listed.size());
    std::vector<std::size_t> next(m_groupStart.begin(), m_groupStart.end() - 1);
    for (const Listed& entry : m_listed)
        grouped[next[m_rank[entry.directory]]++] = entry;
    m_listed = std::move(grouped);

    for (std::uint32_t group = 0; group < count; ++group) {
        const auto first = groupBegin(group);
        const auto last = groupEnd(group);
        std::sort(first, last, [](const Listed& a, const Listed& b) {
            return a.name != b.name ? a.name < b.name : a.package < b.package;
        });
        // Equal names are adjacent with the lowest package number first. Comparing each entry with
        // its neighbour, marked or not, leaves just the first of a longer run.
        for (auto entry = first; entry != last && entry + 1 != last; ++entry)
            entry[1].leftOut = entry[1].leftOut || entry[1].name == entry->name;
    }
}

// Looks up each known directory as a name inside its parent's group. This needs the groups sorted
// by name, and it only sets flags, so the group bounds stay valid.
void PackageIndexBuilder::leaveOutDirectories() {
    auto leaveOut = [&](const std::string& directory, bool canonical) {
        const std::size_t slash = directory.rfind('/');
        if (slash == std::string::npos)
            return; // the root
        const std::string_view parent = std::string_view(directory).substr(0, slash);
        const std::string_view name = std::string_view(directory).substr(slash + 1);
        m_key.assign(parent);
        std::uint32_t parentId = 0;
        if (canonical) {
            const auto id = m_directoryIds.find(m_key);
            // A parent without a number has no entries listed in it, so there is nothing to mark.
            if (id == m_directoryIds.end())
                return;
            parentId = id->second;
        } else {
            // directoryOf entered the parent of each spelling that it resolved through its parent; the
            // few odd spellings it resolved whole are not looked at here.
            const auto id = m_rawDirectories.find(m_key);
            if (id == m_rawDirectories.end())
                return;
            parentId = id->second;
        }
        const std::uint32_t group = m_rank[parentId];
        auto entry = std::lower_bound(groupBegin(group), groupEnd(group), name,
                                      [](const Listed& a, std::string_view b) { return a.name < b; });
        for (; entry != groupEnd(group) && entry->name == name; ++entry)
            entry->leftOut = true;
    };
    for (const std::string& directory : m_directories)
        leaveOut(directory, true);
    // The second pass is needed when a listed directory is now a link. With /lib linked to
    // usr/lib, the canonical paths contain "/usr/lib" but not "/lib", so only the listed spelling
    // finds the entry "lib" in the root.
    for (const auto& [directory, id] : m_rawDirectories)
        leaveOut(directory, false);
}

std::vector<PackageIndexBuilder::Listed>::iterator PackageIndexBuilder::groupBegin(std::uint32_t group) {
    return m_listed.begin() + static_cast<std::ptrdiff_t>(m_groupStart[group]);
}

std::vector<PackageIndexBuilder::Listed>::iterator PackageIndexBuilder::groupEnd(std::uint32_t group) {
    return m_listed.begin() + static_cast<std::ptrdiff_t>(m_groupStart[group + 1]);
}

} // namespace tambrix::platform::linuxos::detail
