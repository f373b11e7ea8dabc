#pragma once

#include "platform/PackageFacts.h"
#include "platform/linux/ContentChecksum.h"
#include "platform/linux/DatabaseFileIo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The package database's index file.
//
// One header, then three tables of fixed-size records and a pool of the strings they refer to. Directories
// are sorted by their canonical path and each names a run of files sorted by name, so a lookup is two
// binary searches. Numbers are in the machine's own byte order: the file never leaves this machine. Each
// record is copied out of the bytes before use, and every reference is checked against the table or pool
// it points into, so even a crafted file cannot make a lookup read outside it.
namespace tambrix::platform::linuxos::detail {

inline constexpr std::array<char, 8> IndexMagic = {'T', 'B', 'X', 'P', 'K', 'G', 'I', 'X'};
inline constexpr std::uint32_t IndexFormatVersion = 1;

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
    std::uint64_t checksum = 0; // contentChecksum() over every byte after this field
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
inline constexpr std::size_t ChecksumEnd = offsetof(IndexHeader, checksum) + sizeof(std::uint64_t);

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

// The index file's bytes, checked once when loaded and then searched in place.
class PackageIndex {
public:
    // The index in `bytes`; nullopt when they are not a complete, intact index of this format.
    static std::optional<PackageIndex> fromBytes(std::string bytes);

    // Whether the index was made from the database in its present state.
    bool describes(const DatabaseStamps& stamps, std::string_view dpkgRoot,
                   std::string_view fileSystemRoot) const;

    // The package that lists the file `name` in the canonical directory `directory`; nullopt when none does.
    std::optional<PackageFacts> find(std::string_view directory, std::string_view name) const;

private:
    PackageIndex(std::string bytes, const IndexHeader& header);

    std::optional<PackageFacts> findFile(const DirectorySlot& directory, std::string_view name) const;
    std::optional<PackageFacts> facts(std::uint32_t package) const;

    // Record `index` of the table at `offset`; fromBytes checked that the table lies inside the bytes.
    template <typename Slot> Slot record(std::uint64_t offset, std::uint32_t index) const {
        Slot slot;
        std::memcpy(&slot, m_bytes.data() + offset + std::uint64_t{index} * sizeof(Slot), sizeof(Slot));
        return slot;
    }

    // The pool string `ref` names; nullopt when it reaches outside the pool.
    std::optional<std::string_view> text(StringRef ref) const;

    // Binary search of records [low, high) of the table at `offset`, sorted by their pool string `key`: the
    // record whose string is `wanted`; nullopt when none is or a string on the way reaches outside the pool.
    template <typename Slot>
    std::optional<Slot> search(std::uint64_t offset, std::uint32_t low, std::uint32_t high,
                               StringRef Slot::*key, std::string_view wanted) const;

    std::string m_bytes;
    IndexHeader m_header;
};

// Collects the strings of a new index.
class StringPool {
public:
    explicit StringPool(std::size_t expected) { m_bytes.reserve(expected); }

    // Where `text` now lies in the pool; throws std::length_error when the pool would pass 4 GiB.
    StringRef add(std::string_view text);
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Appends the records of one table to `out` and pads it to the next multiple of 8 bytes.
template <typename Slot> void appendTable(std::string& out, const std::vector<Slot>& slots) {
    out.append(reinterpret_cast<const char*>(slots.data()), slots.size() * sizeof(Slot));
    out.resize((out.size() + 7) & ~std::size_t{7}, '\0');
}

// A name for the index of this database under this root, so that several databases can share the cache.
std::string indexFileName(const std::string& dpkgRoot, const std::string& fileSystemRoot);

} // namespace tambrix::platform::linuxos::detail
