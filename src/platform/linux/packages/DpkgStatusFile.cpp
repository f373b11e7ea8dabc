/*
 * Reads dpkg's package records and the file lists that belong to them. readInstalledPackages sends
 * the status text and then each journal file through one stanza parser into one merging callback,
 * so a later record takes the slot of an earlier one. Only the merged result is filtered by state
 * and by the form of its names. readFileList builds paths from those names without checking them
 * again, so it relies on records that passed the filter.
 */
#include "platform/linux/packages/DpkgStatusFile.h"

#include "base/Collation.h"
#include "platform/linux/DatabaseFileIo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <dirent.h>

namespace tambrix::platform::linuxos::detail {

namespace {

// Sizes beyond any real database: a larger file is taken as damaged rather than read into memory.
constexpr std::size_t MaxStatusBytes = std::size_t{256} << 20;
constexpr std::size_t MaxListBytes = std::size_t{64} << 20;

// Closes a directory stream that opendir gave.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// Strips carriage returns too, so a line holding only "\r" counts as blank and ends a stanza.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Plain ASCII ranges keep the answer independent of the locale and well defined for negative char
// values.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Package and architecture names become parts of file names under info/, so anything beyond dpkg's own
// alphabet (a slash, "..", a control character) disqualifies the record.
bool isPackageName(std::string_view text) {
    // The first character must be a letter or digit, which is what rules out "." and "..".
    return !text.empty() && text.size() <= 200 && isAlnum(text.front()) &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return isAlnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; });
}

// An empty architecture passes; readFileList then uses the unqualified list name alone.
bool isArchitectureName(std::string_view text) {
    return text.size() <= 64 && (text.empty() || isAlnum(text.front())) &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAlnum(c) || c == '-' || c == '_'; });
}

bool isVersionText(std::string_view text) {
    return !text.empty() && text.size() <= 256 && std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // rejected as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The states in which the package's files are on disk and its Version field describes them.
bool filesAreInPlace(const PackageRecord& record) {
    static constexpr std::array<std::string_view, 5> states = {
        "installed", "triggers-pending", "triggers-awaited", "half-configured", "unpacked"};
    return std::find(states.begin(), states.end(), record.state) != states.end() &&
           isPackageName(record.name) && isArchitectureName(record.architecture) &&
           isVersionText(record.version);
}

// "install ok installed" gives "installed". Any other number of words gives an empty state, which
// filesAreInPlace turns down.
std::string thirdWord(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = trimmed(text)).empty()) {
        // The last word has no blank after it; min turns npos into the remaining length, which
        // remove_prefix needs.
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words.size() == 3 ? std::string(words[2]) : std::string();
}

// Calls `take` with each stanza of a status-format text that has at least one field. Only the single-line
// fields needed here are read; continuation lines, comments and lines without a colon are passed over.
template <typename Take> void forEachStanza(std::string_view text, Take&& take) {
    PackageRecord record;
    bool anyField = false;
    for (;;) {
        const bool atEnd = text.empty();
        std::string_view line;
        if (!atEnd) {
            const std::size_t newline = text.find('\n');
            line = text.substr(0, newline);
            text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        }
        // The end of the text closes a stanza as a blank line does, so the last record needs no
        // blank line after it.
        if (atEnd || trimmed(line).empty()) {
            if (anyField)
                take(std::move(record));
            // The callback may have moved the record's strings away, and no field may carry over
            // into the next stanza.
            record = PackageRecord();
            anyField = false;
            if (atEnd)
                return;
            continue;
        }
        // An indented " Version: 2" inside a long description would otherwise overwrite the real
        // field.
        if (line.front() == ' ' || line.front() == '\t' || line.front() == '#')
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        const std::string_view field = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        anyField = true;
        if (NamesEqualIgnoringCase(field, "Package"))
            record.name = value;
        else if (NamesEqualIgnoringCase(field, "Architecture"))
            record.architecture = value;
        else if (NamesEqualIgnoringCase(field, "Version"))
            record.version = value;
        else if (NamesEqualIgnoringCase(field, "Multi-Arch"))
            record.multiArch = value;
        else if (NamesEqualIgnoringCase(field, "Status"))
            record.state = thirdWord(value);
    }
}

// The journal files in updates/ (names of digits only) in the order dpkg applies them.
std::vector<std::string> journalFiles(const std::string& directory) {
    std::vector<std::string> names;
    DirectoryHandle handle(::opendir(directory.c_str()));
    if (!handle)
        return names;
    while (const dirent* entry = ::readdir(handle.get())) {
        const std::string_view name = entry->d_name;
        if (!name.empty() && name.size() <= 10 &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.emplace_back(name);
    }
    // Shorter names first gives numeric order without padding: "9" comes before "10", which a
    // plain string comparison would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

} // namespace

std::optional<std::vector<PackageRecord>> readInstalledPackages(const std::string& dpkgRoot) {
    const auto status = readWholeFile(dpkgRoot + "/status", MaxStatusBytes);
    if (!status)
        return std::nullopt;
    std::vector<PackageRecord> records;
    std::unordered_map<std::string, std::size_t> byKey;
    auto take = [&](PackageRecord&& record) {
        // A new key gets records.size() as its slot, exactly where push_back then puts the record.
        // A known key keeps its old slot, so a replacement stays at its place in the order. The
        // key is built before the record is moved from.
        const auto [slot, fresh] = byKey.try_emplace(record.name + ':' + record.architecture, records.size());
        if (fresh)
            records.push_back(std::move(record));
        else
            records[slot->second] = std::move(record);
    };
    forEachStanza(*status, take);
    const std::string updates = dpkgRoot + "/updates";
    for (const std::string& name : journalFiles(updates)) {
        // A journal file that cannot be read is passed over, while an unreadable status file ends
        // the whole read.
        if (const auto journal = readWholeFile(updates + '/' + name, MaxStatusBytes))
            forEachStanza(*journal, take);
    }
    // This has to follow the journal: a record there with the state "not-installed" must first
    // replace the "installed" one, or the old record would survive. Erasing also shifts the
    // positions that byKey holds, so nothing may be merged afterwards.
    std::erase_if(records, [](const PackageRecord& record) { return !filesAreInPlace(record); });
    return records;
}

std::optional<std::string> readFileList(const std::string& dpkgRoot, const PackageRecord& record) {
    const std::string plain = dpkgRoot + "/info/" + record.name + ".list";
    if (record.architecture.empty())
        return readWholeFile(plain, MaxListBytes);
    const std::string qualified = dpkgRoot + "/info/" + record.name + ':' + record.architecture + ".list";
    // For libc6 on amd64 marked "same", "libc6:amd64.list" is tried first and "libc6.list" second;
    // otherwise the order is reversed.
    const bool same = NamesEqualIgnoringCase(record.multiArch, "same");
    if (auto list = readWholeFile(same ? qualified : plain, MaxListBytes))
        return list;
    return readWholeFile(same ? plain : qualified, MaxListBytes);
}

} // namespace tambrix::platform::linuxos::detail
