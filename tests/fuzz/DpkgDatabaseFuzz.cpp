// The dpkg admin directory: a status file and the file list of its first installed package (the input holds
// both, parted by a line "--list--"). The package database reads them, builds its index, writes it to the
// cache, reads it back in a second database, and both answer the same owners.
#include "FuzzSupport.h"

#include "platform/linux/packages/DpkgStatusFile.h"
#include "platform/linux/packages/PackageDatabase.h"

#include <cstdlib>

using namespace tambrix::platform::linuxos;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [status, list] = tambrix::fuzz::splitAt(tambrix::fuzz::text(data, size), "\n--list--\n");
    const fs::path top = tambrix::fuzz::scratchDirectory() / "dpkg";
    std::error_code ignored;
    fs::remove_all(top, ignored);
    const fs::path dpkg = top / "admin";
    const fs::path root = top / "root";
    const fs::path cache = top / "cache";
    fs::create_directories(dpkg / "info");
    fs::create_directories(root);
    tambrix::fuzz::writeFile(dpkg / "status", status);

    const auto records = detail::readInstalledPackages(dpkg.string());
    if (records && !records->empty()) {
        const detail::PackageRecord& first = records->front();
        tambrix::fuzz::writeFile(dpkg / "info" / (first.name + ".list"), list);
        if (detail::readFileList(dpkg.string(), first) != std::string(list))
            std::abort();
    }

    PackageDatabase built(dpkg.string(), root.string(), cache.string());
    PackageDatabase reread(dpkg.string(), root.string(), cache.string());
    std::string_view paths = list;
    for (int i = 0; i < 8 && !paths.empty(); ++i) {
        const auto [line, rest] = tambrix::fuzz::splitAt(paths, "\n");
        const std::string path(line);
        if (built.ownerOf(path) != reread.ownerOf(path))
            std::abort();
        paths = rest;
    }
    return 0;
}
