#pragma once

#include <filesystem>
#include <string>

namespace tambrix::qtoutput {

// The file that a report for `fileName` replaces: `fileName` itself, or the file its symbolic links end at
// (the links stay). It must be a regular file, or not exist yet in a directory that does. Links are followed
// by the kernel's rule for shared folders (LinkRule::Kernel). Throws ReportFileError, naming `fileName` and
// the reason, for anything else: a directory, a device, a named pipe, a socket, a loop of links, a link
// that leads nowhere, another user's link in a sticky folder, a missing directory.
std::filesystem::path ReportTarget(const std::string& fileName);

} // namespace tambrix::qtoutput
