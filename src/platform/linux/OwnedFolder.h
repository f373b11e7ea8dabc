#pragma once

#include "platform/linux/FileDescriptor.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tambrix::platform::linuxos {

// A folder that belongs to the caller, held open, so that what is read from it and written into it stays
// in that folder even when its path is given to something else meanwhile. The settings and the caches live
// in such folders: Tambrix trusts what it finds there and writes there (also as root, often with another
// user's HOME under sudo -E), so a folder or file that another user owns, or a link that another user
// could point elsewhere, is never used.
class OwnedFolder {
public:
    // The folder at `path` when it is the caller's: a folder owned by the caller's effective user (root: by
    // root), reached through no symbolic link but the caller's own or root's (LinkRule::OwnLinksOnly, on
    // the whole way to it). With `create`, a
    // missing folder is made (mode 0700), with its missing parents, each only inside a folder owned by the
    // caller or by root, so that nobody else can move it away. nullopt otherwise, with `why` worded to
    // follow the folder's path ("is a symbolic link that belongs to user 1000, not to you", "belongs to user
    // 1000, not to you", "cannot be made inside /home/a, which belongs to user 1000"); `why` is empty when
    // the folder is simply missing (not made) or cannot be opened.
    static std::optional<OwnedFolder> open(const std::string& path, bool create, std::string& why);

    const std::string& path() const noexcept { return m_path; }
    int descriptor() const noexcept { return m_descriptor.get(); }

    // The whole content of the regular file `name` in the folder, at most `limit` bytes, when it is the
    // caller's own and no symbolic link; read without blocking. nullopt otherwise; `why` then says, worded
    // as for open(), why a file that is there is not trusted (a link, another user's file), and is empty
    // for a file that is missing, no regular file, too large or unreadable.
    std::optional<std::string> readOwnFile(const std::string& name, std::size_t limit,
                                           std::string& why) const;

private:
    OwnedFolder(std::string path, FileDescriptor descriptor)
        : m_path(std::move(path)), m_descriptor(std::move(descriptor)) {}

    std::string m_path;
    FileDescriptor m_descriptor;
};

// Says on standard error, once, that the cache folder `path` is not used because it `why`, and that the
// caches are kept in memory.
void NoteCacheFolderRefused(const std::string& path, const std::string& why);

// The words that say why something of user `owner` is not the caller's: "belongs to user 1000, not to you".
std::string NotYoursReason(unsigned owner);

} // namespace tambrix::platform::linuxos
