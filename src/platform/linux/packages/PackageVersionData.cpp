/*
 * Builds the version resource for a package's file by filling one string table and having kit lay
 * it out; the package version serves as both FileVersion and ProductVersion.
 */
#include "platform/linux/packages/PackageVersionData.h"

#include "platform/kit/VersionBlock.h"

namespace tambrix::platform::linuxos {

std::vector<std::uint8_t> MakePackageVersionData(const PackageFacts& facts) {
    kit::VersionStrings strings;
    strings.tableKey = "040904E4";
    strings.values = {
        {"ProductName", facts.name},
        {"FileVersion", facts.version},
        {"ProductVersion", facts.version},
    };
    return kit::SerializeVersionBlock(kit::MakeVersionInfo(strings));
}

} // namespace tambrix::platform::linuxos
