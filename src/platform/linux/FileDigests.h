#pragma once

#include "platform/linux/DigestCache.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tambrix::platform::linuxos {

// What a file's content digests to, as lowercase hexadecimal: SHA-256 for results, MD5 for dpkg's record of
// what a package shipped.
struct ContentDigests {
    std::string sha256;
    std::string md5;
};

// The digests of files, both made in one read of each file and kept by the file's version (device, inode,
// size and the modification and status-change times in nanoseconds: a content change whose modification
// time is put back still moves the status-change time, which no one can set) in a DigestCache, so that
// later processes need not read the file again. Not safe for concurrent use from several threads.
class FileDigests {
public:
    // The cache file `fileName` in `directory`; an empty name keeps the digests for this object only.
    FileDigests(std::string directory, std::string fileName)
        : m_cache(std::move(directory), std::move(fileName)) {}

    // The digests of the regular file at `path` (links followed); nullopt when it cannot be opened or read,
    // is no regular file, or changed while it was read. Never throws but std::bad_alloc.
    std::optional<ContentDigests> of(const std::string& path);

    // How many files were read so far (a file met again in the same version is not read again).
    std::size_t filesRead() const { return m_reads; }

    // Writes what the cache gained (DigestCache::save). Never throws.
    bool save() noexcept { return m_cache.save(); }

private:
    DigestCache m_cache;
    std::size_t m_reads = 0;
};

} // namespace tambrix::platform::linuxos
