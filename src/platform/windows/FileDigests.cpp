/*
 * Computes the SHA-256 of a file's content and remembers it under the file's version. A call opens
 * the file, takes the version from the open handle and returns the remembered digest if there is
 * one. Otherwise it feeds the content to BCrypt in chunks, takes the version again and stores the
 * digest when both agree. A failure on the way gives nullopt and stores nothing, so a later call
 * tries afresh.
 */
#include "platform/windows/FileDigests.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <bcrypt.h>

#include <memory>
#include <vector>

namespace tambrix::platform::windows {

namespace {

constexpr DWORD kChunk = 1 << 20;

// The algorithm provider and a hash object of it, closed in the order they were opened.
struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const { ::BCryptCloseAlgorithmProvider(algorithm, 0); }
};
struct HashCloser {
    void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};
using Algorithm = std::unique_ptr<void, AlgorithmCloser>;
using Hash = std::unique_ptr<void, HashCloser>;

// Informational codes are positive and count as success too; warnings and errors have the top bit
// set, which makes them negative.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// Widened before the shift, because shifting a 32-bit DWORD by 32 is undefined. High 1 and low 5
// give 4294967301.
std::uint64_t joined(DWORD high, DWORD low) {
    return (std::uint64_t{high} << 32) | low;
}

} // namespace

std::optional<std::string> FileDigests::sha256Of(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return std::nullopt;
    // Full sharing lets other programs write, rename or delete the file meanwhile, hence the
    // second look at the version after the last read.
    const UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return std::nullopt;
    // Asks the handle, not the path, so both answers concern the same file even if the path is
    // given to another one in between.
    auto versionNow = [&file]() -> std::optional<Version> {
        BY_HANDLE_FILE_INFORMATION facts{};
        if (!::GetFileInformationByHandle(file.get(), &facts) ||
            (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;
        return Version{facts.dwVolumeSerialNumber, joined(facts.nFileIndexHigh, facts.nFileIndexLow),
                       joined(facts.nFileSizeHigh, facts.nFileSizeLow),
                       joined(facts.ftLastWriteTime.dwHighDateTime, facts.ftLastWriteTime.dwLowDateTime)};
    };
    const std::optional<Version> before = versionNow();
    if (!before)
        return std::nullopt;
    if (const auto known = m_known.find(*before); known != m_known.end())
        return known->second;

    BCRYPT_ALG_HANDLE algorithmHandle = nullptr;
    if (!succeeded(::BCryptOpenAlgorithmProvider(&algorithmHandle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    const Algorithm algorithm(algorithmHandle);
    BCRYPT_HASH_HANDLE hashHandle = nullptr;
    if (!succeeded(::BCryptCreateHash(algorithmHandle, &hashHandle, nullptr, 0, nullptr, 0, 0)))
        return std::nullopt;
    // Declared after the provider's owner and so destroyed before it, whichever return is taken.
    const Hash hash(hashHandle);
    std::vector<unsigned char> buffer(kChunk);
    while (true) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), kChunk, &got, nullptr))
            return std::nullopt;
        // A successful read of no bytes is the end; an empty file gets here at once and still has
        // a digest.
        if (got == 0)
            break;
        if (!succeeded(::BCryptHashData(hashHandle, buffer.data(), got, 0)))
            return std::nullopt;
    }
    // A file written to while it was read has no one content to name.
    if (versionNow() != before)
        return std::nullopt;
    unsigned char digest[32];
    if (!succeeded(::BCryptFinishHash(hashHandle, digest, sizeof digest, 0)))
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The high half comes first: 0xA3 becomes "a3".
    for (const unsigned char byte : digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    m_known.emplace(*before, hex);
    return hex;
}

} // namespace tambrix::platform::windows
