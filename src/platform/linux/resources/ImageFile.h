#pragma once

#include "platform/images/ImageSource.h"
#include "platform/linux/FileDescriptor.h"

#include <string>

namespace tambrix::platform::linuxos {

// A regular file read range by range with pread(). Unlike a mapping of the file, a file that another process
// truncates meanwhile gives short reads (which read() reports as nullopt), never a bus error.
class ImageFile final : public images::ImageSource {
public:
    // Opens the regular file at `path`; an image of size 0 when it cannot be opened or is no regular file.
    explicit ImageFile(const std::string& path);

    std::uint64_t size() const override { return m_size; }
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t at, std::uint64_t length) const override;

private:
    FileDescriptor m_descriptor;
    std::uint64_t m_size = 0;
};

} // namespace tambrix::platform::linuxos
