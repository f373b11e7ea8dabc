#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tambrix::platform::linuxos {

// Which file this is: the device, in the encoding of stat's st_dev (a maps line's major:minor is turned
// into it), and the inode. Two paths name one file when their identities are equal; a file's identity
// stays when it is renamed and is new when it is replaced.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// A hash of a file identity for unordered containers.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        // Inodes are mostly distinct already; the device is folded in for files of several file systems.
        return std::hash<std::uint64_t>{}(id.inode * 0x9e3779b97f4a7c15ull ^ id.device);
    }
};

} // namespace tambrix::platform::linuxos
