#pragma once

#include "platform/ProfileStore.h"

#include <cstddef>

namespace tambrix::platform::windows {

// The settings files on this machine's disk.
//
// A read takes a disk file of at most MaxFileBytes whole; anything else (missing, a directory, a device, no
// permission, larger) reads as nothing.
//
// An update writes a temporary file in the file's own directory, flushes it to the disk (FlushFileBuffers)
// and puts it in the old file's place in one step: ReplaceFileW over an existing file (which keeps the old
// file's attributes and security), MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH for
// a new one; so the file is whole at every moment. A missing directory is made. Nothing is written, and
// false returned, when the file exists but is a directory, cannot be read, is larger than MaxFileBytes or
// is read-only: a file made read-only stays unchanged. Updates of one file by several processes take turns
// (an exclusive lock file beside it, "<name>.lock", removed when closed), so each one starts from the file
// that the one before it left; a lock that is not given within about two seconds is not waited for.
class WindowsProfileStore final : public ProfileStore {
public:
    // Larger files are left alone: tens of megabytes are far beyond any settings file.
    static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20;

    std::optional<std::string> read(const std::string& path) override;
    // A backslash, and CR LF line ends, as Windows' own programs write a settings file.
    char separator() const override { return '\\'; }
    bool carriageReturnLineEnds() const override { return true; }
    bool update(const std::string& path,
                const std::function<std::optional<std::string>(const std::string& current)>& change) override;
};

} // namespace tambrix::platform::windows
