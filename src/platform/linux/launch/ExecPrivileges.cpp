/*
 * Predicts which extra rights an exec would give by testing the file in turn: cases that rule out
 * a grant come first, then the set-user-ID bit, the set-group-ID bit and file capabilities, and
 * the first match is returned.
 */
#include "platform/linux/launch/ExecPrivileges.h"

#include "platform/linux/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

ExecPrivilege ExecGrants(const std::string& path, unsigned userId, unsigned groupId) {
    // Looked at by name: a privileged program may be executable without being readable.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return ExecPrivilege::None;
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_NOSUID) != 0)
        return ExecPrivilege::None;
    // Opened without waiting (O_NONBLOCK) only to tell a script by its first two bytes.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    char start[2] = {};
    // A file that cannot be opened or is shorter than two bytes is not taken for a script, and the
    // checks go on.
    if (file.valid() && ::pread(file.get(), start, sizeof start, 0) == 2 && start[0] == '#' &&
        start[1] == '!')
        return ExecPrivilege::None;
    // A file with both bits reports only SetUserId, unless the caller owns it; then the group is
    // still examined.
    if ((facts.st_mode & S_ISUID) != 0 && facts.st_uid != userId)
        return ExecPrivilege::SetUserId;
    if ((facts.st_mode & S_ISGID) != 0 && (facts.st_mode & S_IXGRP) != 0 && facts.st_gid != groupId)
        return ExecPrivilege::SetGroupId;
    // With a null buffer of size 0, getxattr returns the attribute's size, or -1 on failure, so
    // only a non-empty attribute counts.
    if (::getxattr(path.c_str(), "security.capability", nullptr, 0) > 0)
        return ExecPrivilege::Capabilities;
    return ExecPrivilege::None;
}

const char* ExecPrivilegeName(ExecPrivilege privilege) {
    switch (privilege) {
    case ExecPrivilege::SetUserId:
        return "set-user-ID";
    case ExecPrivilege::SetGroupId:
        return "set-group-ID";
    case ExecPrivilege::Capabilities:
        return "file-capability";
    case ExecPrivilege::None:
        break;
    }
    return "";
}

} // namespace tambrix::platform::linuxos
