#pragma once

#include "platform/linux/OwnedFolder.h"
#include "platform/linux/proc/ExecutableKind.h"
#include "platform/linux/proc/ProcScanner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrix::platform::linuxos {

// The name of the kind cache's file in the back end's cache directory.
inline constexpr const char* KindCacheFileName = "file-kinds";

// What tells one version of a mapped file from another: the identity its maps line names, and the size and
// the modification and status-change times (nanoseconds) that stat() gives for its path now.
struct FileVersion {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of a mapped file now; nullopt for a deleted file, and when its path no longer leads to a
// regular file with the inode of the maps line.
std::optional<FileVersion> VersionOf(const MappedFile& file);

// The kinds of mapped files judged by earlier processes, kept in one small file, so that a new process
// need not read the header of every file that some process maps. An entry answers only for a file whose
// version is the same in every field; any other file is judged afresh. The file is read on the first
// lookup; a file that is damaged (its check value does not match), too large or of another format is
// ignored, its files judged afresh (and it is replaced at the next save). The cache is trusted only in a
// folder of the caller's own (see OwnedFolder): in another user's folder, or one reached through another
// user's link, it is neither read nor written, and the kinds are kept in memory; a cache file that is a link
// or another user's is not read and is replaced at the next save. Each says so in one line on standard
// error. Not safe for concurrent use from several threads.
class KindCache {
public:
    using Classifier = std::function<ExecutableKind(const MappedFile&)>;

    // `path`: the cache file, written into `directory` (created when missing); an empty path keeps nothing.
    KindCache(std::string directory, std::string path);

    // The kind of `file`: the cached one when its version matches an entry, else `classify(file)`,
    // remembered when the file kept the same version while it was judged.
    ExecutableKind kindOf(const MappedFile& file, const Classifier& classify);

    // Writes the cache file when entries were added since it was read or last written, keeping the entries
    // that other processes saved to it meanwhile (merged under the writers' lock, so that checks run at
    // the same time lose none of each other's). False when that write failed or the folder is not the
    // caller's (the entries stay, to be written at the next save). Never throws.
    bool save() noexcept;

    // The file format: a header of a magic, a version, a check value over the rest and an entry count, then
    // the entries. parse() gives nullopt for bytes that are not exactly such a file.
    struct Entry {
        FileVersion version;
        ExecutableKind kind = ExecutableKind::Other;
    };
    static std::optional<std::vector<Entry>> parse(std::string_view bytes);
    static std::string serialize(const std::vector<Entry>& entries);

    // The most entries a file holds; beyond them, those not used by this process are left out when saving.
    static constexpr std::size_t MaxEntries = 1 << 16;

private:
    struct VersionHash {
        std::size_t operator()(const FileVersion& version) const noexcept;
    };
    struct Known {
        ExecutableKind kind = ExecutableKind::Other;
        bool used = false;
    };
    void load();
    // The cache's folder when it is the caller's; otherwise nothing, said once, and the cache is untrusted.
    std::optional<OwnedFolder> openFolder(bool create);
    // Adds the entries of a cache file's content that this cache does not know (none from a damaged one).
    void absorb(const std::optional<std::string>& bytes);
    std::string fileName() const; // the cache file's name in m_directory

    std::string m_directory;
    std::string m_path;
    bool m_loaded = false;
    bool m_gained = false;
    bool m_untrusted = false; // the folder is not the caller's: nothing is read or written there
    std::unordered_map<FileVersion, Known, VersionHash> m_entries;
};

} // namespace tambrix::platform::linuxos
