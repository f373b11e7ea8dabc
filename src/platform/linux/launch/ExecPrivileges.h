#pragma once

#include <string>

namespace tambrix::platform::linuxos {

// What an exec of a file would grant beyond the caller's own rights.
enum class ExecPrivilege {
    None,
    SetUserId,    // the file's owner becomes the effective user
    SetGroupId,   // the file's group becomes the effective group
    Capabilities, // the file carries capabilities (security.capability)
};

// What executing the file at `path` would grant a process of this user (`userId`, `groupId`) when nobody
// traced it. A traced process is not granted any of it unless its tracer may trace the privileged result
// (root may). The rules are the kernel's: a set-user-ID bit counts for a regular executable file whose
// owner is another user, a set-group-ID bit only with the group's execute bit and another group, neither on
// a file system mounted nosuid, and not for a script (the kernel runs its interpreter with the caller's
// rights). None when the file cannot be looked at (the exec will then fail or grant nothing we can see).
ExecPrivilege ExecGrants(const std::string& path, unsigned userId, unsigned groupId);

// "set-user-ID", "set-group-ID", "file-capability"; empty for None.
const char* ExecPrivilegeName(ExecPrivilege privilege);

} // namespace tambrix::platform::linuxos
