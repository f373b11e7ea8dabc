#pragma once

#include <optional>
#include <string>
#include <vector>

// Reading the dpkg admin directory: the status file, the journal in updates/ and the info/ file lists.
namespace tambrix::platform::linuxos::detail {

// The fields of one status stanza that the package database uses.
struct PackageRecord {
    std::string name;
    std::string architecture;
    std::string version;
    std::string multiArch;
    std::string state; // the third word of Status
};

// The packages whose files are in place, in status file order; a record in a journal file replaces the
// record of the same name and architecture. nullopt when the status file cannot be read.
std::optional<std::vector<PackageRecord>> readInstalledPackages(const std::string& dpkgRoot);

// The package's file list. dpkg names it <package>:<arch>.list for a Multi-Arch: same package and
// <package>.list otherwise; both are tried, the likelier first. nullopt when neither can be read.
std::optional<std::string> readFileList(const std::string& dpkgRoot, const PackageRecord& record);

} // namespace tambrix::platform::linuxos::detail
