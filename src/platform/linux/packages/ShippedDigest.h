#pragma once

#include "platform/PackageFacts.h"

#include <optional>
#include <string>

namespace tambrix::platform::linuxos::detail {

// The MD5 digest (lowercase hexadecimal) that `package` recorded for the file at `path` when it was
// installed: the line of dpkg's info/NAME:ARCH.md5sums (or info/NAME.md5sums) whose listed path names the
// same file (device and inode) under `fileSystemRoot`, among the lines of the file's base name after
// links. So a /usr-merged and an unmerged spelling of the path find the same line. nullopt when the package
// recorded nothing for the file (a conffile, a file made by a maintainer script), its list cannot be read,
// or the file cannot be looked at.
std::optional<std::string> ShippedDigest(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                                         const PackageFacts& package, const std::string& path);

} // namespace tambrix::platform::linuxos::detail
