/*
 * Computes SHA-256 and MD5 of a regular file, asking the cache before any byte is read. The file
 * is opened first and its version taken from the descriptor; on a miss one read loop feeds both
 * digests, and they are stored only if the version is unchanged afterwards. A failure at any step
 * gives nullopt and adds nothing to the cache.
 */
#include "platform/linux/FileDigests.h"

#include "platform/linux/FileDescriptor.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::size_t kChunk = 1 << 20;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// A null context stands for a failed allocation as well as a failed start, so the caller needs one
// test for both.
DigestContext newContext(const EVP_MD* kind) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
        return DigestContext(nullptr, &EVP_MD_CTX_free);
    return context;
}

// The digest into `out`, which has the digest's length; false when it cannot be had.
template <std::size_t N> bool finish(EVP_MD_CTX* context, std::array<std::uint8_t, N>& out) {
    // The library writes as many bytes as its digest kind has, so it gets room for the largest;
    // `out` is touched only once the length is known to be N.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1 || length != N)
        return false;
    std::copy(digest, digest + N, out.begin());
    return true;
}

template <std::size_t N> std::string hexOf(const std::array<std::uint8_t, N>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * N);
    for (const std::uint8_t byte : bytes) {
        // The high half comes first and small bytes keep their zero: 0x05 gives "05", so the text
        // has 2 * N characters.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

ContentDigests textOf(const RawDigests& digests) {
    return {hexOf(digests.sha256), hexOf(digests.md5)};
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<ContentDigests> FileDigests::of(const std::string& path) {
    FileDescriptor descriptor;
    do {
        // O_NONBLOCK keeps a FIFO without writer from blocking the open, since the file type is
        // tested only afterwards.
        descriptor.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    } while (!descriptor.valid() && errno == EINTR);
    if (!descriptor.valid())
        return std::nullopt;
    // Asks the descriptor and not the path, so both looks concern the file being read even if
    // another takes its path meanwhile.
    auto versionNow = [&descriptor]() -> std::optional<ContentVersion> {
        struct stat info {};
        if (::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return ContentVersion{{info.st_dev, info.st_ino},
                              static_cast<std::uint64_t>(info.st_size),
                              nanoseconds(info.st_mtim),
                              nanoseconds(info.st_ctim)};
    };
    const std::optional<ContentVersion> before = versionNow();
    if (!before)
        return std::nullopt;
    if (const auto known = m_cache.find(*before))
        return textOf(*known);

    // Counted before reading starts, so a read that fails later counts too.
    ++m_reads;
    const DigestContext sha256 = newContext(EVP_sha256());
    const DigestContext md5 = newContext(EVP_md5());
    if (!sha256 || !md5)
        return std::nullopt;
    std::vector<unsigned char> buffer(kChunk);
    while (true) {
        const ssize_t got = ::read(descriptor.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const auto length = static_cast<std::size_t>(got);
        if (EVP_DigestUpdate(sha256.get(), buffer.data(), length) != 1 ||
            EVP_DigestUpdate(md5.get(), buffer.data(), length) != 1)
            return std::nullopt;
    }
    // A file written to while it was read has no one content to name.
    if (versionNow() != before)
        return std::nullopt;
    RawDigests digests;
    if (!finish(sha256.get(), digests.sha256) || !finish(md5.get(), digests.md5))
        return std::nullopt;
    m_cache.add(*before, digests);
    return textOf(digests);
}

} // namespace tambrix::platform::linuxos
