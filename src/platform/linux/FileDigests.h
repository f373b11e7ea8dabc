#pragma once

#include "platform/linux/FileIdentity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace tambrix::platform::linuxos {

// What a file's content digests to, as lowercase hexadecimal: SHA-256 for results, MD5 for dpkg's record of
// what a package shipped.
struct ContentDigests {
    std::string sha256;
    std::string md5;
};

// The digests of files, both made in one read of each file and kept for the life of the object by the
// file's version: device, inode, size and the modification and status-change times in nanoseconds (a
// content change whose modification time is put back still moves the status-change time, which no one
// can set). Not safe for concurrent use from several threads.
class FileDigests {
public:
    // The digests of the regular file at `path` (links followed); nullopt when it cannot be opened or read,
    // is no regular file, or changed while it was read. Never throws but std::bad_alloc.
    std::optional<ContentDigests> of(const std::string& path);

    // How many files were read so far (a file met again in the same version is not read again).
    std::size_t filesRead() const { return m_reads; }

private:
    struct Version {
        FileIdentity identity;
        std::int64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool operator<(const Version& other) const {
            return std::tie(identity.device, identity.inode, size, modified, changed) <
                   std::tie(other.identity.device, other.identity.inode, other.size, other.modified,
                            other.changed);
        }
        bool operator==(const Version&) const = default;
    };

    std::map<Version, ContentDigests> m_known;
    std::size_t m_reads = 0;
};

} // namespace tambrix::platform::linuxos
