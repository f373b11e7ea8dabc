#include "platform/images/ImageSource.h"

#include "platform/images/ImageBytes.h"

namespace tambrix::platform::images {

std::optional<std::vector<std::uint8_t>> MemoryImage::read(std::uint64_t at, std::uint64_t length) const {
    if (!holds(m_bytes, at, length))
        return std::nullopt;
    const auto range = m_bytes.subspan(at, length);
    return std::vector<std::uint8_t>(range.begin(), range.end());
}

} // namespace tambrix::platform::images
