#include "platform/linux/OwnedFolder.h"

#include "base/LinkTarget.h"
#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/StandardErrorNote.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_not_of('/') == std::string::npos
                                  ? std::string::npos
                                  : path.rfind('/', path.find_last_not_of('/'));
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the missing folder `path` and its missing parents, each inside a folder of the caller's or root's.
// False, with `why`, when a parent belongs to someone else; false without it when the system refuses.
bool makeFolder(const std::string& path, std::string& why) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    const std::string parent = parentOf(path);
    if (parent == path || !makeFolder(parent, why))
        return false;
    if (::stat(parent.c_str(), &facts) != 0)
        return false;
    if (facts.st_uid != ::geteuid() && facts.st_uid != 0) {
        why = "cannot be made inside " + parent + ", which " + NotYoursReason(facts.st_uid);
        return false;
    }
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

void NoteCacheFolderRefused(const std::string& path, const std::string& why) {
    NoteOnStandardError("the cache folder " + path + " is not used: it " + why +
                        "; the caches are kept in memory");
}

std::string NotYoursReason(unsigned owner) {
    return "belongs to user " + std::to_string(owner) + ", not to you";
}

std::optional<OwnedFolder> OwnedFolder::open(const std::string& path, bool create, std::string& why) {
    why.clear();
    if (path.empty())
        return std::nullopt;
    // The caller's own links (and root's) lead to the folder (one kept with the user's dotfiles); the folder
    // at the end is opened without following a link that took the place of it meanwhile.
    const LinkTarget end = FindLinkTarget(path, LinkRule::OwnLinksOnly);
    if (end.refusal == LinkRefusal::NotOwned) {
        struct stat link {};
        why = "is a symbolic link that " + (::lstat(end.path.c_str(), &link) == 0
                                                ? NotYoursReason(link.st_uid)
                                                : std::string("is not yours"));
        return std::nullopt;
    }
    if (end.refusal != LinkRefusal::None)
        return std::nullopt;
    if (create && !makeFolder(end.path.string(), why))
        return std::nullopt;
    FileDescriptor folder(::open(end.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // What stands at the end itself, not a file on the way to it, is named.
        struct stat facts {};
        if ((errno == ELOOP || errno == ENOTDIR) && ::lstat(end.path.c_str(), &facts) == 0)
            why = S_ISLNK(facts.st_mode) ? "is a symbolic link" : "is not a folder";
        return std::nullopt;
    }
    struct stat facts {};
    if (::fstat(folder.get(), &facts) != 0)
        return std::nullopt;
    if (facts.st_uid != ::geteuid()) {
        why = NotYoursReason(facts.st_uid);
        return std::nullopt;
    }
    return OwnedFolder(path, std::move(folder));
}

std::optional<std::string> OwnedFolder::readOwnFile(const std::string& name, std::size_t limit,
                                                    std::string& why) const {
    why.clear();
    const FileDescriptor file(
        ::openat(descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat facts {};
    if (!file.valid()) {
        if (errno == ELOOP)
            why = "is a symbolic link";
        return std::nullopt;
    }
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size < 0 ||
        static_cast<std::uint64_t>(facts.st_size) > limit)
        return std::nullopt;
    if (facts.st_uid != ::geteuid()) {
        why = NotYoursReason(facts.st_uid);
        return std::nullopt;
    }
    return detail::readOpenFile(file.get(), limit);
}

} // namespace tambrix::platform::linuxos
