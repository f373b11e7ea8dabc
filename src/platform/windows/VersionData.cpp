/*
 * Gets a file's version resource in the 3.x layout from one of two sources. An NE image is read
 * from its own bytes; for other files the system fills a buffer, whose layout is recognised by
 * where the root key stands. A step that fails here gives an empty result, so a caller cannot tell
 * a missing resource from an unreadable file.
 */
#include "platform/windows/VersionData.h"

#include "platform/images/ImageBytes.h"
#include "platform/images/NeVersionResource.h"
#include "platform/images/PeVersionResource.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsImageFile.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

namespace tambrix::platform::windows {

namespace {

constexpr std::string_view kRootKey = "VS_VERSION_INFO";

bool holdsNarrowKey(std::span<const std::uint8_t> buffer, std::size_t at) {
    if (!images::holds(buffer, at, kRootKey.size() + 1))
        return false;
    return std::equal(kRootKey.begin(), kRootKey.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }) &&
           buffer[at + kRootKey.size()] == 0;
}

bool holdsWideKey(std::span<const std::uint8_t> buffer, std::size_t at) {
    if (!images::holds(buffer, at, (kRootKey.size() + 1) * 2))
        return false;
    // Runs one step past the key, so that its closing null is compared too and a longer key does
    // not match.
    for (std::size_t i = 0; i <= kRootKey.size(); ++i) {
        const char expected = i < kRootKey.size() ? kRootKey[i] : '\0';
        if (images::word(buffer, at + 2 * i) != static_cast<std::uint8_t>(expected))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> VersionDataFromInfoBuffer(std::span<const std::uint8_t> buffer) {
    if (!images::holds(buffer, 0, 6))
        return {};
    // The first word is the resource's own length. It is capped because first() must not go past
    // the buffer: 300 in a buffer of 400 bytes keeps 300, 900 keeps 400.
    const std::size_t length = std::min<std::size_t>(images::word(buffer, 0), buffer.size());
    if (holdsWideKey(buffer, 6))
        return images::ConvertPeVersionResource(buffer.first(length));
    if (holdsNarrowKey(buffer, 4))
        return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
    return {};
}

std::vector<std::uint8_t> ReadVersionData(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return {};
    {
        // The system's reader converts a 16-bit resource on its own terms; the image's own bytes are the
        // 3.x layout already.
        const WindowsImageFile image(path);
        // The image is closed at the end of this block, before the system's reader opens the file
        // by its path.
        if (image.isNeImage())
            return images::ReadNeVersionResource(image);
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<std::uint8_t> buffer(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, buffer.data()))
        return {};
    return VersionDataFromInfoBuffer(buffer);
}

} // namespace tambrix::platform::windows
