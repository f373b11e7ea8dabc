/*
 * Serves byte ranges of an image from one handle opened in the constructor. The size is taken once
 * there and bounds the reads that follow; it stays 0 when the open or the size query fails.
 * isNeImage goes through the same reads, so a file too short for the header counts as no NE image.
 */
#include "platform/windows/WindowsImageFile.h"

#include "platform/images/ImageBytes.h"
#include "platform/windows/WideText.h"

#include <windows.h>

namespace tambrix::platform::windows {

WindowsImageFile::WindowsImageFile(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return;
    m_handle.reset(::CreateFileW(wide.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (m_handle.valid() && ::GetFileSizeEx(m_handle.get(), &size) && size.QuadPart >= 0)
        m_size = static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<std::vector<std::uint8_t>> WindowsImageFile::read(std::uint64_t at,
                                                                std::uint64_t length) const {
    // at is checked first so that m_size - at cannot wrap, and at + length, which could overflow,
    // is avoided. Of 100 bytes, 20 from offset 90 are refused, as only 10 are left.
    if (!m_handle.valid() || at > m_size || length > m_size - at || length > 0x7FFFFFFF)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Each request carries its own offset, so none depends on where the last one left the file
        // pointer.
        OVERLAPPED place{};
        const std::uint64_t offset = at + done;
        place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        place.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(m_handle.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                        &place) ||
            got == 0)
            return std::nullopt; // the file shrank or cannot be read
        done += got;
    }
    return bytes;
}

bool WindowsImageFile::isNeImage() const {
    const auto dos = read(0, images::kNewHeaderOffsetField + 4);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return false;
    // The offset comes from the file and may point past its end; read then gives nullopt and the
    // answer is false.
    const auto signature = read(images::dword(*dos, images::kNewHeaderOffsetField), 2);
    return signature && (*signature)[0] == 'N' && (*signature)[1] == 'E';
}

} // namespace tambrix::platform::windows
