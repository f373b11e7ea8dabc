#include "platform/images/PeVersionResource.h"

#include "base/Collation.h"
#include "platform/images/ImageBytes.h"
#include "platform/images/ImageSource.h"
#include "platform/kit/VersionBlock.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::platform::images {

namespace {

// ---- Image headers and sections

constexpr std::uint64_t kFileHeaderSize = 24; // "PE\0\0" and the COFF file header
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint64_t kPe32DirectoryCount = 92; // offsets inside the optional header
constexpr std::uint64_t kPe32PlusDirectoryCount = 108;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kMaxRootLength = 0xFFFF; // the largest length word of a version block

// What it takes to find the resources of an image: where they start in memory and the section table that
// maps memory addresses to file offsets.
struct PeLayout {
    std::uint32_t resourceRva = 0;
    std::vector<std::uint8_t> sections; // the section headers that the file holds, as many as declared
};

std::optional<PeLayout> readLayout(const ImageSource& image) {
    const auto dos = image.read(0, 0x40);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return std::nullopt;
    const std::uint64_t pe = dword(*dos, kNewHeaderOffsetField);
    const auto fileHeader = image.read(pe, kFileHeaderSize);
    if (!fileHeader || (*fileHeader)[0] != 'P' || (*fileHeader)[1] != 'E' || (*fileHeader)[2] != 0 ||
        (*fileHeader)[3] != 0)
        return std::nullopt;
    const std::uint16_t sectionCount = word(*fileHeader, 6);
    const std::uint16_t optionalSize = word(*fileHeader, 20);
    const std::uint64_t optionalAt = pe + kFileHeaderSize;
    const auto optional = image.read(optionalAt, optionalSize);
    if (optionalSize < 2 || !optional)
        return std::nullopt;

    std::uint64_t directoryCount = 0;
    switch (word(*optional, 0)) {
    case kPe32Magic:
        directoryCount = kPe32DirectoryCount;
        break;
    case kPe32PlusMagic:
        directoryCount = kPe32PlusDirectoryCount;
        break;
    default:
        return std::nullopt;
    }
    // The resource entry must lie inside the optional header as declared and be among the entries it counts.
    const std::uint64_t resourceEntry = directoryCount + 4 + 8 * kResourceDirectory;
    if (optionalSize < resourceEntry + 8 || dword(*optional, directoryCount) <= kResourceDirectory)
        return std::nullopt;
    PeLayout layout;
    layout.resourceRva = dword(*optional, resourceEntry);
    if (layout.resourceRva == 0)
        return std::nullopt;
    // A table that runs past the end of the file is read up to its last whole header.
    const std::uint64_t tableAt = optionalAt + optionalSize;
    const std::uint64_t stored = tableAt < image.size() ? (image.size() - tableAt) / kSectionHeaderSize : 0;
    const auto table =
        image.read(tableAt, std::min<std::uint64_t>(sectionCount, stored) * kSectionHeaderSize);
    if (!table)
        return std::nullopt;
    layout.sections = std::move(*table);
    return layout;
}

// A run of the file's bytes: where it starts and how long it is.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The file bytes behind the image's memory from `rva` to the end of the section's data in the file. Empty
// when no section holds the address, or when it lies in a section's zero-filled tail that the file does not
// store. The declared sizes of the resource directory are not used: real files get them wrong.
FileRange rangeAtRva(const ImageSource& image, const PeLayout& layout, std::uint32_t rva) {
    const std::span<const std::uint8_t> sections = layout.sections;
    for (std::uint64_t header = 0; holds(sections, header, kSectionHeaderSize);
         header += kSectionHeaderSize) {
        const std::uint32_t virtualSize = dword(sections, header + 8);
        const std::uint32_t virtualAddress = dword(sections, header + 12);
        const std::uint32_t rawSize = dword(sections, header + 16);
        const std::uint32_t rawOffset = dword(sections, header + 20);
        if (rva < virtualAddress || rva - virtualAddress >= std::max(virtualSize, rawSize))
            continue;
        const std::uint64_t delta = rva - virtualAddress;
        const std::uint64_t at = std::uint64_t{rawOffset} + delta;
        if (delta >= rawSize || at >= image.size())
            return {};
        return {at, std::min<std::uint64_t>(rawSize - delta, image.size() - at)};
    }
    return {};
}

// Reads `length` bytes at `offset` of a range; nullopt when they do not all lie inside it or cannot be read.
std::optional<std::vector<std::uint8_t>> readInRange(const ImageSource& image, FileRange range,
                                                     std::uint64_t offset, std::uint64_t length) {
    if (offset > range.length || length > range.length - offset)
        return std::nullopt;
    return image.read(range.offset + offset, length);
}

// ---- Resource directory

constexpr std::uint32_t kVersionType = 16;
constexpr std::uint32_t kHighBit = 0x80000000; // name: a name string; target: a subdirectory
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::uint16_t kNeutral = 0;
constexpr std::uint16_t kPrimaryLanguageMask = 0x03FF;

struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;

    bool hasId() const { return (name & kHighBit) == 0; }
    bool isSubdirectory() const { return (target & kHighBit) != 0; }
    std::uint32_t offset() const { return target & ~kHighBit; }
};

// The entries of the directory at `offset` of the resource section, as many as are declared and the
// section holds. Offsets may point anywhere, also back to a directory already read: the reader follows a
// fixed three levels (type, name, language), so a cycle cannot make it loop.
std::vector<DirectoryEntry> readDirectory(const ImageSource& image, FileRange section, std::uint64_t offset) {
    const auto header = readInRange(image, section, offset, kDirectoryHeaderSize);
    if (!header)
        return {};
    const std::uint64_t declared = std::uint64_t{word(*header, 12)} + word(*header, 14);
    const std::uint64_t first = offset + kDirectoryHeaderSize;
    const std::uint64_t count = std::min(declared, (section.length - first) / kEntrySize);
    const auto table = readInRange(image, section, first, count * kEntrySize);
    if (!table)
        return {};
    std::vector<DirectoryEntry> entries(count);
    for (std::uint64_t i = 0; i < count; ++i)
        entries[i] = {dword(*table, i * kEntrySize), dword(*table, i * kEntrySize + 4)};
    return entries;
}

std::optional<DirectoryEntry> firstWhere(const std::vector<DirectoryEntry>& entries, auto matches) {
    const auto found = std::find_if(entries.begin(), entries.end(), matches);
    return found == entries.end() ? std::nullopt : std::optional<DirectoryEntry>(*found);
}

// The language entry to read: the user's language, the same primary language in another country, US
// English, neutral, and otherwise the first entry that points to data.
std::optional<DirectoryEntry> pickLanguage(const std::vector<DirectoryEntry>& entries,
                                           std::uint16_t userLanguage) {
    auto rank = [userLanguage](const DirectoryEntry& entry) {
        if (!entry.hasId())
            return 4;
        if (entry.name == userLanguage)
            return 0;
        if ((entry.name & kPrimaryLanguageMask) == (userLanguage & kPrimaryLanguageMask))
            return 1;
        if (entry.name == kUsEnglish)
            return 2;
        return entry.name == kNeutral ? 3 : 4;
    };
    std::optional<DirectoryEntry> best;
    int bestRank = 5;
    for (const DirectoryEntry& entry : entries) {
        if (!entry.isSubdirectory() && rank(entry) < bestRank) {
            best = entry;
            bestRank = rank(entry);
        }
    }
    return best;
}

// ---- UTF-16 layout to 3.x layout

constexpr std::size_t kBlockHeaderSize = 6; // wLength, wValueLength, wType
constexpr std::uint16_t kTextType = 1;
constexpr std::size_t kMaxDepth = 8; // the standard tree is four levels deep

constexpr std::size_t align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

// Where a block sits in the tree. The strings of a string table are text whatever their type word says:
// read as binary, a string would keep its UTF-16 bytes and no 8-bit reader could use it.
enum class Role { None, Root, Plain, StringFileInfo, StringTable, String };

Role roleOf(Role parent, std::string_view key) {
    switch (parent) {
    case Role::None:
        return Role::Root;
    case Role::Root:
        return NamesEqualIgnoringCase(key, "StringFileInfo") ? Role::StringFileInfo : Role::Plain;
    case Role::StringFileInfo:
        return Role::StringTable;
    case Role::StringTable:
        return Role::String;
    default:
        return Role::Plain;
    }
}

// The position of the first zero UTF-16 unit in [at, end), or nullopt.
std::optional<std::size_t> findZeroUnit(std::span<const std::uint8_t> data, std::size_t at, std::size_t end) {
    for (; at < end && end - at >= 2; at += 2) {
        if (data[at] == 0 && data[at + 1] == 0)
            return at;
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-8 for the UTF-16LE units in [at, end); a lone byte at the end is dropped. Written out rather than
// left to iconv, which stops at an unpaired surrogate: here it becomes U+FFFD and the rest still converts.
std::string utf16ToUtf8(std::span<const std::uint8_t> data, std::size_t at, std::size_t end) {
    std::string out;
    while (at < end && end - at >= 2) {
        std::uint32_t code = word(data, at);
        at += 2;
        if (code >= 0xD800 && code <= 0xDBFF && at < end && end - at >= 2) {
            const std::uint32_t low = word(data, at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        appendUtf8(out, (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
    }
    return out;
}

struct ReadBlock {
    std::optional<kit::VersionBlock> block; // nullopt when the block itself cannot be used
    std::size_t length = 0;                 // its length word; 0 when no sibling can be found after it
};

// Reads the block at `at` that must end by `limit`, with its children up to kMaxDepth levels down.
ReadBlock readBlock(std::span<const std::uint8_t> data, std::size_t at, std::size_t limit, std::size_t depth,
                    Role parentRole) {
    if (at > limit || limit - at < kBlockHeaderSize)
        return {};
    const std::size_t length = word(data, at);
    if (length < kBlockHeaderSize)
        return {};
    ReadBlock result{std::nullopt, length};
    const std::size_t end = at + std::min(length, limit - at);
    const std::size_t keyAt = at + kBlockHeaderSize;
    const auto keyEnd = findZeroUnit(data, keyAt, end);
    if (!keyEnd)
        return result;

    std::string key = utf16ToUtf8(data, keyAt, *keyEnd);
    const Role role = roleOf(parentRole, key);
    const bool isText = word(data, at + 4) == kTextType || role == Role::String;
    // A text value's length counts UTF-16 units. Files that count bytes instead, or that leave out the
    // terminator, are still read right: the value ends at its first zero unit or at the block's end.
    const std::size_t valueLength = word(data, at + 2);
    const std::size_t valueAt = std::min(align4(*keyEnd + 2), end);
    const std::size_t valueEnd = valueAt + std::min(isText ? 2 * valueLength : valueLength, end - valueAt);
    kit::VersionBlock block;
    if (!isText) {
        block.key = std::move(key);
        block.value.assign(data.begin() + static_cast<std::ptrdiff_t>(valueAt),
                           data.begin() + static_cast<std::ptrdiff_t>(valueEnd));
    } else if (valueLength == 0 && role != Role::String) {
        // StringFileInfo, a string table, VarFileInfo: marked as text, but holding no value at all.
        block.key = std::move(key);
    } else {
        const std::size_t textEnd = findZeroUnit(data, valueAt, valueEnd).value_or(valueEnd);
        block = kit::VersionBlock::text(std::move(key), utf16ToUtf8(data, valueAt, textEnd));
    }

    if (depth < kMaxDepth) {
        for (std::size_t childAt = align4(valueEnd); childAt < end;) {
            ReadBlock child = readBlock(data, childAt, end, depth + 1, role);
            if (child.length == 0)
                break;
            if (child.block)
                block.children.push_back(std::move(*child.block));
            childAt = align4(childAt + child.length);
        }
    }
    result.block = std::move(block);
    return result;
}

} // namespace

std::vector<std::uint8_t> ConvertPeVersionResource(std::span<const std::uint8_t> resource) {
    ReadBlock root = readBlock(resource, 0, resource.size(), 0, Role::None);
    if (!root.block)
        return {};
    return kit::SerializeVersionBlock(*root.block);
}

std::vector<std::uint8_t> ReadPeVersionResource(const ImageSource& image, std::uint16_t userLanguage) {
    const auto layout = readLayout(image);
    if (!layout)
        return {};
    const FileRange section = rangeAtRva(image, *layout, layout->resourceRva);

    const auto type = firstWhere(readDirectory(image, section, 0), [](const DirectoryEntry& entry) {
        return entry.hasId() && entry.name == kVersionType && entry.isSubdirectory();
    });
    if (!type)
        return {};
    const auto name = firstWhere(readDirectory(image, section, type->offset()),
                                 [](const DirectoryEntry& entry) { return entry.isSubdirectory(); });
    if (!name)
        return {};
    const auto language = pickLanguage(readDirectory(image, section, name->offset()), userLanguage);
    if (!language)
        return {};
    const auto dataEntry = readInRange(image, section, language->offset(), kDataEntrySize);
    if (!dataEntry)
        return {};

    // The data entry gives the resource's memory address, which may lie in another section. The root block's
    // length is a 16-bit word, so no more than that is ever read of it.
    const std::uint32_t dataRva = dword(*dataEntry, 0);
    const std::uint32_t dataSize = dword(*dataEntry, 4);
    const FileRange data = rangeAtRva(image, *layout, dataRva);
    const auto resource =
        image.read(data.offset, std::min<std::uint64_t>({dataSize, data.length, kMaxRootLength}));
    if (!resource)
        return {};
    return ConvertPeVersionResource(*resource);
}

std::vector<std::uint8_t> ReadPeVersionResource(std::span<const std::uint8_t> image,
                                                std::uint16_t userLanguage) {
    return ReadPeVersionResource(MemoryImage(image), userLanguage);
}

} // namespace tambrix::platform::images
