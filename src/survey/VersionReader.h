#pragma once

#include "platform/SystemServices.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tambrix {

// Reads string values ("FileVersion", "ProductName", ...) from the version resources of module files.
// The string table to use is worked out once per file and kept while further values of the same path
// are read: from the declared translation, or, when that key does not occur in the data, from a scan of
// the raw bytes for the first string table.
class VersionReader {
public:
    explicit VersionReader(platform::SystemServices& services) : m_services(services) {}

    // The value's text, at most 255 bytes; empty when the file has no version resource, no usable string
    // table or no such value. Throws RangeError when the key of a new file's data of more than 32 767 bytes
    // has to be worked out.
    std::string ReadVersionValue(const std::string& path, const std::string& valueName);

    // The path whose key was worked out last, and that key; both empty at start-up.
    const std::string& CachedPath() const { return m_cachedPath; }
    const std::string& TranslationKey() const { return m_translationKey; }
    void reset();

private:
    platform::SystemServices& m_services;
    std::string m_cachedPath;
    std::string m_translationKey;
};

// The string-table key named by a "Translation" value: each 16-bit little-endian word as four upper-case
// hexadecimal digits (0x0409, 0x04E4 -> "040904E4"); an odd last byte is dropped; at most 255 characters.
std::string TranslationKeyOf(std::span<const std::uint8_t> translation);

// The version data seen as chunks parted by zero bytes: true when `key` occurs in a chunk after the first
// one and starts inside the first `size` bytes. An empty key never occurs.
bool KeyOccurs(std::span<const std::uint8_t> data, int size, std::string_view key);

// The key of the first string table found by the chunk scan: the fourth chunk after the chunk that holds
// "StringFileInfo", at most 255 characters; empty when no chunk holds it.
std::string FindStringTableKey(std::span<const std::uint8_t> data, int size);

} // namespace tambrix
