#pragma once

#include "platform/linux/FileIdentity.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrix::platform::linuxos {

// The name of the digest cache's file in the back end's cache directory.
inline constexpr const char* DigestCacheFileName = "file-digests";

// What tells one version of a file from another for its digests: device, inode, size, and the
// modification and status-change times in nanoseconds.
struct ContentVersion {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const ContentVersion&) const = default;
};

// The digests of one version of a file, as raw bytes.
struct RawDigests {
    std::array<std::uint8_t, 32> sha256{};
    std::array<std::uint8_t, 16> md5{};

    bool operator==(const RawDigests&) const = default;
};

// The digests that earlier processes made, kept in one small file beside the kind cache, so that a file is
// read once and not by every check. An entry answers only for a file whose version is the same in every
// field. The file is read on the first lookup and trusted as the kind cache's is (a folder and a file of
// the caller's own; a damaged file, one of another format or beyond MaxEntries is ignored whole, its
// files read afresh); see KindCache. Not safe for concurrent use from several threads.
class DigestCache {
public:
    // `directory`: the cache directory (created when missing at the first save); `fileName`: the cache
    // file in it, or empty to keep the digests in memory only.
    DigestCache(std::string directory, std::string fileName);

    // The digests of that version, when known.
    std::optional<RawDigests> find(const ContentVersion& version);
    // Remembers the digests of a version, to be written at the next save().
    void add(const ContentVersion& version, const RawDigests& digests);

    // Writes the file when entries were added since it was read or written, merged with what other
    // processes saved meanwhile (under the writers' lock). False when that failed or the folder is not the
    // caller's. Never throws.
    bool save() noexcept;

    // The file format: a magic, a version, a check value over the rest and an entry count, then the entries
    // (five 64-bit version fields, the SHA-256 and the MD5). parse() gives nullopt for bytes that are not
    // exactly such a file.
    struct Entry {
        ContentVersion version;
        RawDigests digests;
    };
    static std::optional<std::vector<Entry>> parse(std::string_view bytes);
    static std::string serialize(const std::vector<Entry>& entries);

    static constexpr std::size_t MaxEntries = 1 << 16;

private:
    struct VersionHash {
        std::size_t operator()(const ContentVersion& version) const noexcept;
    };
    struct Known {
        RawDigests digests;
        bool used = false;
    };
    void load();
    void absorb(const std::optional<std::string>& bytes);

    std::string m_directory;
    std::string m_fileName;
    bool m_loaded = false;
    bool m_gained = false;
    bool m_untrusted = false;
    std::unordered_map<ContentVersion, Known, VersionHash> m_entries;
};

} // namespace tambrix::platform::linuxos
