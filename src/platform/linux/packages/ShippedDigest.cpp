#include "platform/linux/packages/ShippedDigest.h"

#include "platform/linux/DatabaseFileIo.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace tambrix::platform::linuxos::detail {

namespace {

// Far beyond any package's list: a larger file is taken as damaged rather than read into memory.
constexpr std::size_t MaxMd5sumsBytes = std::size_t{64} << 20;
constexpr std::size_t DigestLength = 32;

bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `path` under the root: the root's own spelling without a trailing slash, then the absolute path.
std::string rooted(const std::string& root, std::string_view path) {
    std::string joined = root == "/" ? std::string() : root;
    while (!joined.empty() && joined.back() == '/')
        joined.pop_back();
    if (!path.starts_with('/'))
        joined += '/';
    joined += path;
    return joined;
}

// Each well-formed line, as a digest and the path it lists: "DIGEST  PATH".
template <typename Visit> void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() > DigestLength + 2 && line.substr(DigestLength, 2) == "  " &&
            isLowerHex(line.substr(0, DigestLength)))
            if (visit(line.substr(0, DigestLength), line.substr(DigestLength + 2)))
                return;
    }
}

std::optional<std::string> readMd5sums(const std::string& dpkgRoot, const PackageFacts& package) {
    if (!package.architecture.empty())
        if (auto text =
                readWholeFile(dpkgRoot + "/info/" + package.name + ':' + package.architecture + ".md5sums",
                              MaxMd5sumsBytes))
            return text;
    return readWholeFile(dpkgRoot + "/info/" + package.name + ".md5sums", MaxMd5sumsBytes);
}

} // namespace

std::optional<std::string> ShippedDigest(const std::string& dpkgRoot, const std::string& fileSystemRoot,
                                         const PackageFacts& package, const std::string& path) {
    const std::string file = rooted(fileSystemRoot, path);
    struct stat wanted {};
    if (::stat(file.c_str(), &wanted) != 0 || !S_ISREG(wanted.st_mode))
        return std::nullopt;
    // A listed path is the file's own name; the caller's may be a link to it.
    std::string realName(baseName(path));
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(file.c_str(), nullptr), &std::free);
    if (real)
        realName = std::string(baseName(real.get()));
    const auto text = readMd5sums(dpkgRoot, package);
    if (!text)
        return std::nullopt;
    std::optional<std::string> found;
    forEachLine(*text, [&](std::string_view digest, std::string_view listed) {
        if (baseName(listed) != realName && baseName(listed) != baseName(path))
            return false;
        struct stat candidate {};
        if (::stat(rooted(fileSystemRoot, "/" + std::string(listed)).c_str(), &candidate) != 0 ||
            candidate.st_dev != wanted.st_dev || candidate.st_ino != wanted.st_ino)
            return false;
        found = std::string(digest);
        return true;
    });
    return found;
}

} // namespace tambrix::platform::linuxos::detail
