/*
 * Looks up and edits entries directly in the text of a profile file, without building a parsed
 * model. Each call finds its section again by walking the lines from the start, so there are no
 * stored offsets to update after a change. Lookups split lines through the same helpers as
 * setValue, which keeps reading and writing agreed on which entry counts. Offsets and views into
 * m_content hold only until it changes; setValue therefore makes a single change and returns at
 * once.
 */
#include "formats/ProfileDocument.h"

#include "base/Collation.h"
#include "base/TextEncoding.h"

#include <cstring>

namespace tambrix {

namespace {

// The carriage return is in the set, so trimming a line also removes the first half of a CR LF
// line end.
constexpr std::string_view Blanks = " \t\r\v\f\x1a";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The profile service's callers pass a 255-byte buffer: 254 bytes and the terminating zero.
constexpr std::size_t MaxValueBytes = 254;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Removes a single pair, and only from two characters up: a lone quote stays, and ""a"" becomes
// "a".
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The name of a section header line ("[name]" after blanks), or nullopt for any other line.
std::optional<std::string_view> headerName(std::string_view text) {
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // Whatever follows the first ']' on the line is ignored.
    return trimmed(text.substr(1, close - 1));
}

// Both fields are views into the text that was parsed and must not outlive it or a change to it.
struct Entry {
    std::string_view key;
    std::string_view value; // trimmed, still quoted
};

// The entry of a line inside a section, or nullopt for blank lines, comments and lines without '='.
std::optional<Entry> entryOf(std::string_view text) {
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    // The first '=' divides the line, so a value may contain further ones: "a=b=c" is key "a" with
    // value "b=c".
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Entry{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

std::string cutValue(std::string_view value) {
    return CutText(UpToZero(value), MaxValueBytes, TextEncoding::Utf8);
}

} // namespace

std::size_t ProfileDocument::firstLine() const {
    return std::string_view(m_content).starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// A last line without a line feed has end equal to next; setValue uses this to see that it must
// add a line end first.
ProfileDocument::Line ProfileDocument::lineAt(std::size_t begin) const {
    const void* feed = std::memchr(m_content.data() + begin, '\n', m_content.size() - begin);
    if (!feed)
        return {begin, m_content.size(), m_content.size()};
    const auto end = static_cast<std::size_t>(static_cast<const char*>(feed) - m_content.data());
    return {begin, end, end + 1};
}

// After a match the walk goes on to the next header, because that header marks where the section
// ends.
std::optional<ProfileDocument::SectionSpan> ProfileDocument::findSection(std::string_view name) const {
    const std::string_view all(m_content);
    std::optional<SectionSpan> found;
    for (std::size_t at = firstLine(); at < m_content.size();) {
        const Line line = lineAt(at);
        at = line.next;
        // Most lines are no header: look past the leading blanks only for a '['.
        const auto first = all.find_first_not_of(Blanks, line.begin);
        // The search can run past this line into later ones or return npos, which is larger than
        // any offset; the one comparison covers both.
        if (first >= line.end || all[first] != '[')
            continue;
        const auto header = headerName(trimmed(all.substr(line.begin, line.end - line.begin)));
        if (!header)
            continue;
        // This comes before the name test, so a second section of the same name ends the first
        // instead of extending it.
        if (found) {
            found->end = line.begin;
            return found;
        }
        // The end of the text is provisional and stays only when no other header follows.
        if (NamesEqualIgnoringCase(*header, name))
            found = SectionSpan{line, m_content.size()};
    }
    return found;
}

// The first line feed decides for the whole text, even when later lines end differently.
std::string_view ProfileDocument::lineEnd() const {
    const auto feed = m_content.find('\n');
    if (feed == std::string::npos)
        return m_newLines == NewLineEnd::CarriageReturnLineFeed ? "\r\n" : "\n";
    return feed > 0 && m_content[feed - 1] == '\r' ? "\r\n" : "\n";
}

std::optional<std::string> ProfileDocument::value(std::string_view section, std::string_view key) const {
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    const std::string_view all(m_content);
    for (std::size_t at = span->header.next; at < span->end;) {
        const Line line = lineAt(at);
        at = line.next;
        const auto entry = entryOf(trimmed(all.substr(line.begin, line.end - line.begin)));
        if (entry && NamesEqualIgnoringCase(entry->key, key))
            return std::string(unquoted(entry->value));
    }
    return std::nullopt;
}

std::string ProfileDocument::readString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    const auto found = value(section, key);
    // The default passes through the same cut as a stored value, but its quotes and blanks are not
    // removed.
    return cutValue(found ? std::string_view(*found) : defaultValue);
}

// A section with a header but no entries gives an empty result, not nullopt.
std::optional<platform::IntlSection> ProfileDocument::section(std::string_view name) const {
    const auto span = findSection(name);
    if (!span)
        return std::nullopt;
    platform::IntlSection entries;
    const std::string_view all(m_content);
    for (std::size_t at = span->header.next; at < span->end;) {
        const Line line = lineAt(at);
        at = line.next;
        if (const auto entry = entryOf(trimmed(all.substr(line.begin, line.end - line.begin))))
            entries.emplace(std::string(entry->key), cutValue(unquoted(entry->value))); // the first stays
    }
    return entries;
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key, std::string_view text) {
    // The explicit length 3 keeps the zero byte in the set; built from the literal alone, the view
    // would end before it.
    text = text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
    const std::string newLine(lineEnd());
    const std::string entryLine = std::string(key) + "=" + std::string(text) + newLine;
    const std::string_view all(m_content);

    const auto span = findSection(section);
    if (!span) {
        std::string added;
        const std::size_t start = firstLine();
        if (m_content.size() > start) {
            if (m_content.back() != '\n')
                added += newLine;
            // A blank line before the new section, unless the text already ends with one.
            const std::size_t lastEnd = m_content.size() - (m_content.back() == '\n');
            const auto lastFeed = lastEnd > start ? all.rfind('\n', lastEnd - 1) : std::string_view::npos;
            const std::size_t lastBegin =
                lastFeed == std::string_view::npos || lastFeed < start ? start : lastFeed + 1;
            // The last line decides: after "x=1" and its line feed an empty line is added, after
            // an already blank line none.
            if (!trimmed(all.substr(lastBegin, lastEnd - lastBegin)).empty())
                added += newLine;
        }
        m_content += added + "[" + std::string(section) + "]" + newLine + entryLine;
        return true;
    }

    // The insertion point moves past each line that is neither blank nor a comment, so a new entry
    // goes before the blank lines and comments that close the section.
    std::size_t insertAt = span->header.next;
    bool afterUnterminated = span->header.next == span->header.end; // the header is the last line, no feed
    for (std::size_t at = span->header.next; at < span->end;) {
        const Line line = lineAt(at);
        at = line.next;
        const std::string_view lineText = all.substr(line.begin, line.end - line.begin);
        const std::string_view textOnly = trimmed(lineText);
        if (textOnly.empty() || textOnly.front() == ';')
            continue;
        insertAt = line.next;
        afterUnterminated = line.next == line.end;
        const auto entry = entryOf(textOnly);
        if (!entry || !NamesEqualIgnoringCase(entry->key, key))
            continue;
        // Replace only the value: keep the key, the '=' and the blanks after it, and the line end.
        std::size_t valueEnd = line.end;
        // The carriage return belongs to the line end and must survive the replacement.
        if (valueEnd > line.begin && m_content[valueEnd - 1] == '\r')
            --valueEnd;
        const std::size_t equals = m_content.find('=', line.begin);
        std::size_t valueBegin = equals + 1;
        while (valueBegin < valueEnd && Blanks.find(m_content[valueBegin]) != std::string_view::npos)
            ++valueBegin;
        // The comparison sees the value with its quotes, so storing a over "a" rewrites the line
        // without them and returns true.
        if (entry->value == text)
            return false;
        // The replaced range runs to the line end, so blanks after the old value go with it: "key
        // = old  " becomes "key = new".
        m_content.replace(valueBegin, valueEnd - valueBegin, text);
        return true;
    }
    // After a last line without a line feed the line end goes in first; otherwise the entry would
    // be joined to that line.
    m_content.insert(insertAt, afterUnterminated ? newLine + entryLine : entryLine);
    return true;
}

} // namespace tambrix
