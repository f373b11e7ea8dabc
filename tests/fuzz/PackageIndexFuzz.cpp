// The package database's index file as the cache holds it: checked when loaded, then searched.
#include "FuzzSupport.h"

#include "platform/linux/packages/PackageIndexFile.h"

#include <cstddef>
#include <cstring>

using namespace tambrix::platform::linuxos::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file as it is, and with its size and check value made right, so that mutations reach the checks
    // of the tables and the searches behind the check value (a file is only trusted that far once).
    std::string bytes(tambrix::fuzz::text(data, size));
    (void)PackageIndex::fromBytes(bytes);
    if (bytes.size() >= sizeof(IndexHeader)) {
        const std::uint64_t fileSize = bytes.size();
        std::memcpy(bytes.data() + offsetof(IndexHeader, fileSize), &fileSize, sizeof fileSize);
        const std::uint64_t checksum = contentChecksum(std::string_view(bytes).substr(ChecksumEnd));
        std::memcpy(bytes.data() + offsetof(IndexHeader, checksum), &checksum, sizeof checksum);
    }
    const auto index = PackageIndex::fromBytes(std::move(bytes));
    if (!index)
        return 0;
    (void)index->describes(DatabaseStamps{}, "/var/lib/dpkg", "/");
    for (const char* directory : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/", ""})
        for (const char* name : {"libc.so.6", "ls", "a", ""})
            (void)index->find(directory, name);
    return 0;
}
