#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tambrix::platform::images {

// Random access to the bytes of an executable image, for the readers of its headers and resources: bytes
// already in memory, or a file read range by range. The readers ask only for the few ranges they need, so a
// large DLL costs only those.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // The image's size in bytes as it was when the source was made.
    virtual std::uint64_t size() const = 0;
    // The `length` bytes from `at`; nullopt when not all of them can be had: the range passes the end, or
    // the file shrank since or cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> read(std::uint64_t at, std::uint64_t length) const = 0;
};

// An image held in memory.
class MemoryImage final : public ImageSource {
public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::optional<std::vector<std::uint8_t>> read(std::uint64_t at, std::uint64_t length) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace tambrix::platform::images
