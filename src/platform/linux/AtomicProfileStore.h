#pragma once

#include "platform/ProfileStore.h"
#include "platform/kit/ProfileFile.h"

#include <cstddef>

namespace tambrix::platform::linuxos {

// The settings files on this machine's disk.
//
// A read takes a regular file of at most MaxFileBytes whole; anything else (missing, a directory, a FIFO,
// no permission, larger) reads as nothing, without waiting.
//
// An update writes a temporary file in the file's own directory, flushes it to the disk and renames it
// over the old file, so the file is whole at every moment. The new file keeps the old one's permission
// bits (0600 for a file made new, in a directory made with 0700 when missing). A symbolic link of the
// caller's own (or root's) is followed: the file it names is replaced, or made when it does not exist yet,
// and the link stays.
//
// The folder written into and the file replaced must be the caller's own (root: root's), the folder
// reached through no link but the caller's own or root's (see OwnedFolder): another user's link, folder
// or file is not written, and one line on standard error says so (with sudo -E, root's settings would
// otherwise go into the user's files, or through the user's links into any file of root's).
//
// Nothing is written, and false returned, when the file exists but is no regular file, cannot be read, is
// larger than MaxFileBytes or lacks write permission, when a chain of links loops, or when the file's mode
// has no owner's write bit, also for root: a file made read-only stays unchanged, as with the Windows
// profile service.
//
// Updates of one directory by several processes take turns (an advisory lock on the directory), so each
// one starts from the file that the one before it left; a lock that is not given within about two seconds
// is not waited for. Temporary files that a writer killed in the middle of a write left behind are removed
// at the next write.
class AtomicProfileStore final : public ProfileStore {
public:
    // Larger files are left alone, as the reads of WIN.INI leave them.
    static constexpr std::size_t MaxFileBytes = kit::kLargestProfileFile;

    std::optional<std::string> read(const std::string& path) override;
    bool update(const std::string& path,
                const std::function<std::optional<std::string>(const std::string& current)>& change) override;
};

} // namespace tambrix::platform::linuxos
