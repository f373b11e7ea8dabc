#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace tambrix::platform::windows {

// The SHA-256 of files through the system's own cryptography (BCrypt), made in one read of each file and
// kept for the life of the object by the file's version: volume, file index, size and last write time. Not
// safe for concurrent use from several threads.
class FileDigests {
public:
    // The SHA-256 of the file at the UTF-8 `path` as 64 lowercase hexadecimal digits; nullopt when it cannot
    // be opened or read, is a directory, or changed while it was read. Never throws but std::bad_alloc.
    std::optional<std::string> sha256Of(const std::string& path);

private:
    struct Version {
        std::uint64_t volume = 0;
        std::uint64_t index = 0;
        std::uint64_t size = 0;
        std::uint64_t written = 0;
        bool operator<(const Version& other) const {
            return std::tie(volume, index, size, written) <
                   std::tie(other.volume, other.index, other.size, other.written);
        }
        bool operator==(const Version&) const = default;
    };

    std::map<Version, std::string> m_known;
};

} // namespace tambrix::platform::windows
