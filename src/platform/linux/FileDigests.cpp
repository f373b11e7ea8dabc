#include "platform/linux/FileDigests.h"

#include "platform/linux/FileDescriptor.h"

#include <openssl/evp.h>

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

DigestContext newContext(const EVP_MD* kind) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
        return DigestContext(nullptr, &EVP_MD_CTX_free);
    return context;
}

std::optional<std::string> finish(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xF]);
    }
    return hex;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<ContentDigests> FileDigests::of(const std::string& path) {
    FileDescriptor descriptor;
    do {
        descriptor.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    } while (!descriptor.valid() && errno == EINTR);
    if (!descriptor.valid())
        return std::nullopt;
    auto versionNow = [&descriptor]() -> std::optional<Version> {
        struct stat info {};
        if (::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        return Version{{info.st_dev, info.st_ino},
                       static_cast<std::int64_t>(info.st_size),
                       nanoseconds(info.st_mtim),
                       nanoseconds(info.st_ctim)};
    };
    const std::optional<Version> before = versionNow();
    if (!before)
        return std::nullopt;
    if (const auto known = m_known.find(*before); known != m_known.end())
        return known->second;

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
    auto sha256Text = finish(sha256.get());
    auto md5Text = finish(md5.get());
    if (!sha256Text || !md5Text)
        return std::nullopt;
    ContentDigests digests{std::move(*sha256Text), std::move(*md5Text)};
    m_known.emplace(*before, digests);
    return digests;
}

} // namespace tambrix::platform::linuxos
