/*
 * Stores a package's name and version in a three-entry string table and serialises it; the version
 * fills two entries, and the architecture is not carried over.
 */
#include "platform/linux/packages/PackageVersionData.h"

#include "platform/VersionBlock.h"

namespace tambrix::platform::linuxos {

std::vector<std::uint8_t> MakePackageVersionData(const PackageFacts& facts) {
    VersionStrings strings;
    strings.tableKey = "040904E4";
    strings.values = {
        {"ProductName", facts.name},
        {"FileVersion", facts.version},
        {"ProductVersion", facts.version},
    };
    return SerializeVersionBlock(MakeVersionInfo(strings));
}

} // namespace tambrix::platform::linuxos
