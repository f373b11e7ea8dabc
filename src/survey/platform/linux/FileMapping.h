#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tambrix::platform::linuxos {

// A whole file mapped read-only into memory; unmapped when the object goes. Pages are read only when the
// parser touches them, so a large DLL costs only the parts of it that are read.
class FileMapping {
public:
    // Maps the regular file at `path`; an empty mapping when it cannot be opened, is empty or no regular file.
    explicit FileMapping(const std::string& path);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace tambrix::platform::linuxos
