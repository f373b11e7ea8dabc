/*
 * Looks up one named string in a module's version data and keeps the string-table key for further
 * reads of the same path. For a new path the key comes from the Translation value, is searched for
 * in the raw bytes, and is replaced by the result of a second scan when the search fails. Both
 * scans step through the data with the same walker.
 */
#include "survey/VersionReader.h"

#include "base/RunTimeError.h"
#include "formats/VerQueryValue.h"

#include <algorithm>

namespace tambrix {

namespace {

constexpr std::size_t kMaxText = 255;
constexpr int kLargestScannedData = 32767;

// Walks the chunks of the first `size` bytes of the data, as the two scans see them.
class ChunkWalk {
public:
    ChunkWalk(std::span<const std::uint8_t> data, int size)
        : m_data(data.first(std::min<std::size_t>(data.size(), static_cast<std::size_t>(std::max(size, 0))))),
          m_budget(size) {}

    // The chunk at the current place: up to the next zero byte or the end of the data.
    std::string_view chunk() const {
        if (m_at >= m_data.size())
            return {};
        const auto begin = m_data.begin() + static_cast<std::ptrdiff_t>(m_at);
        const auto end = std::find(begin, m_data.end(), 0);
        return {reinterpret_cast<const char*>(&*begin), static_cast<std::size_t>(end - begin)};
    }
    int budget() const { return m_budget; }
    // A zero byte at the current place is an empty chunk that costs one, and steps past the end
    // cost one too. So the budget falls on every call, which is what ends the callers' loops.
    void advance() {
        const std::size_t length = chunk().size();
        m_budget -= static_cast<int>(length) + 1;
        m_at += length + 1;
    }

private:
    std::span<const std::uint8_t> m_data;
    int m_budget;
    std::size_t m_at = 0;
};

// The view points into `data` and must not outlive it; offset and length have to lie within it.
std::string_view valueBytes(std::span<const std::uint8_t> data, const VersionValue& value) {
    return {reinterpret_cast<const char*>(data.data() + value.offset), value.length};
}

} // namespace

std::string TranslationKeyOf(std::span<const std::uint8_t> translation) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (std::size_t i = 0; i + 1 < translation.size() && key.size() < kMaxText; i += 2) {
        const unsigned word = translation[i] | (static_cast<unsigned>(translation[i + 1]) << 8);
        for (int shift = 12; shift >= 0; shift -= 4)
            key.push_back(kHex[(word >> shift) & 0xF]);
    }
    // Digits come four at a time, so the key can grow from 252 to 256 before this cut.
    return key.substr(0, kMaxText);
}

bool KeyOccurs(std::span<const std::uint8_t> data, int size, std::string_view key) {
    if (key.empty())
        return false;
    ChunkWalk walk(data, size);
    for (bool first = true;; first = false) {
        // The first hit decides: in the first chunk it gives false without looking at later ones.
        const std::size_t found = walk.chunk().find(key);
        if (found != std::string_view::npos)
            return !first && walk.budget() - static_cast<int>(found) > 0;
        if (walk.budget() <= 0)
            return false;
        walk.advance();
    }
}

std::string FindStringTableKey(std::span<const std::uint8_t> data, int size) {
    ChunkWalk walk(data, size);
    while (walk.chunk().find("StringFileInfo") == std::string_view::npos) {
        if (walk.budget() <= 0)
            return {};
        walk.advance();
    }
    // In "StringFileInfo" 00 00 34 02 00 00 "040904E4" the steps land on an empty chunk, 34 02, an
    // empty chunk and then the key.
    for (int step = 0; step < 4; ++step)
        walk.advance();
    return std::string(walk.chunk().substr(0, kMaxText));
}

void VersionReader::reset() {
    m_cachedPath.clear();
    m_translationKey.clear();
}

std::string VersionReader::ReadVersionValue(const std::string& path, const std::string& valueName) {
    const bool newPath = path != m_cachedPath;
    if (newPath) {
        // A path over 255 bytes never equals its shortened copy, so its key is worked out on every
        // call.
        m_cachedPath = path.substr(0, kMaxText);
        m_translationKey.clear();
    }
    // The version data is loaded afresh on every call and released when the call returns.
    const std::vector<std::uint8_t> data = m_services.versionData(path);
    if (data.empty())
        return {};

    if (newPath) {
        // The key is already cleared here, so later reads of the cached path come back empty too.
        if (VerQueryValue(data, "\\FILEVERSION"))
            return {};
        if (const auto translation = VerQueryValue(data, "\\VarFileInfo\\Translation"))
            m_translationKey =
                TranslationKeyOf(std::span(data).subspan(translation->offset, translation->length));
        else
            m_translationKey = "GAGA";
        // The chunk scans count in 16-bit signed numbers.
        if (data.size() > static_cast<std::size_t>(kLargestScannedData))
            throw RangeError();
        const int size = static_cast<int>(data.size());
        // An empty Translation value gives an empty key, which also leads to the scan.
        if (!KeyOccurs(data, size, m_translationKey))
            m_translationKey = FindStringTableKey(data, size);
    }

    if (m_translationKey.empty())
        return {};
    const auto value = VerQueryValue(data, "\\StringFileInfo\\" + m_translationKey + "\\" + valueName);
    if (!value)
        return {};
    return CutText(UpToZero(valueBytes(data, *value)), kMaxText, m_services.textEncoding());
}

} // namespace tambrix
