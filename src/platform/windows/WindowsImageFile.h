#pragma once

#include "platform/images/ImageSource.h"
#include "platform/windows/UniqueHandle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::platform::windows {

// An executable image on the disk, read range by range for the readers of its headers and resources. A file
// that cannot be opened has size 0 and no bytes.
class WindowsImageFile final : public images::ImageSource {
public:
    explicit WindowsImageFile(const std::string& path);

    std::uint64_t size() const override { return m_size; }
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t at, std::uint64_t length) const override;

    // True when the file starts with an MZ header whose new-style header is an NE one (a 16-bit image).
    bool isNeImage() const;

private:
    UniqueHandle m_handle;
    std::uint64_t m_size = 0;
};

} // namespace tambrix::platform::windows
