#pragma once

#include "platform/linux/FileIdentity.h"
#include "platform/linux/OwnedFolder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// File access shared by the package database's readers, the caches and the settings store.
namespace tambrix::platform::linuxos::detail {

// The whole content of a regular file; nullopt when it cannot be opened or read, is not a regular file, or
// is larger than `limit`.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit);
// The same of a file opened already, read from where its offset stands (its start, for a file just opened).
std::optional<std::string> readOpenFile(int descriptor, std::size_t limit);

// How writeAtomically() treats the new file.
struct AtomicWriteOptions {
    // Flush the new content to the disk (fsync) before the rename, so that a crash of the machine cannot
    // leave the renamed file empty or short.
    bool sync = false;
    // Permission bits of the new file; 0600 when absent.
    std::optional<unsigned> mode;
};

// Writes `content` to a temporary file in `folder` and renames it over the file `name` there, so that a
// reader sees the old file or the new one, never a half-written one; every step is taken inside the folder
// that was opened, never through its path. The temporary file is named after `name` with a leading dot, a
// dash and six characters; the writer holds an exclusive lock (flock) on it until the rename, and removes
// it when a step fails. Temporary files of `name` that no writer holds, left by a writer that was killed in
// the middle, are removed first. Without `sync`, a crash of the machine may leave the new file empty or
// short (the package index takes that as damaged and rebuilds). False when any step fails.
bool writeAtomically(const OwnedFolder& folder, const std::string& name, std::string_view content,
                     const AtomicWriteOptions& options = {});

// As writeAtomically(), with the content that `merge` makes of the file's current content (nullopt when
// there is none, it is not the caller's own regular file, or it cannot be read or is larger than `limit`).
// The reading, the merge and the write happen under an exclusive lock (flock) on the folder that every
// merging writer takes, so that writers that overlap each add to what the others wrote instead of the last
// one replacing it. A lock that is not had within a second is gone without (the write is then a
// replacement, as writeAtomically's). False when any step fails.
bool mergeAtomically(const OwnedFolder& folder, const std::string& name, std::size_t limit,
                     const std::function<std::string(const std::optional<std::string>& current)>& merge,
                     const AtomicWriteOptions& options = {});

// What tells that a file or directory changed: identity, size and modification time. Kept in the package
// index file as these six 64-bit words.
struct FileStamp {
    std::uint64_t present = 0;
    FileIdentity identity;
    std::uint64_t size = 0;
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};
static_assert(sizeof(FileStamp) == 6 * sizeof(std::uint64_t));

// The stamp of `path` (links followed); all zero, `present` included, when it cannot be looked at.
FileStamp stampOf(const std::string& path);

} // namespace tambrix::platform::linuxos::detail
