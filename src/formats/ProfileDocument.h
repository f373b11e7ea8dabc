#pragma once

#include "platform/IntlSection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix {

// The line end of the lines that a change adds to a text that has no line end of its own yet.
enum class NewLineEnd { LineFeed, CarriageReturnLineFeed };

// The text of a Windows-style profile file (INI), read and changed the way the Windows profile services
// read and change it: "[Section]" lines, each followed by "key=value" lines.
//
// Reading: section and key names compare without letter case (ASCII); only the first section of a name
// counts, and in it the first entry of a key. Names lose the blanks around them, values the blanks before
// and after them and then one pair of matching double or single quotes. Blanks are space, tab, carriage
// return, vertical tab, form feed and the DOS end-of-file byte (0x1A). Lines starting with ';' are
// comments; a line starting with '[' without a ']' is no section header; lines without '=' hold no entry.
// A UTF-8 byte-order mark at the start is skipped. Lines end at a line feed; a carriage return before it
// is part of the line end.
//
// Changing: setValue() touches only the bytes it must. Every other line, comments, blank lines, unknown
// sections and keys, the byte-order mark and the line ends, stays byte for byte.
class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string content, NewLineEnd newLines = NewLineEnd::LineFeed)
        : m_content(std::move(content)), m_newLines(newLines) {}

    // The whole text, with every change made so far.
    const std::string& content() const noexcept { return m_content; }

    // The value of `key` in the first section named `section`, trimmed and unquoted; nullopt when absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // What the profile service hands to a caller with a 255-byte buffer: the value up to its first zero
    // byte, or `defaultValue` when the key is absent, cut to at most 254 bytes (never inside a UTF-8
    // character).
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Every key of the first section named `section` with its value (the first entry of a key; values cut
    // as readString() cuts them); nullopt when there is no such section.
    std::optional<platform::IntlSection> section(std::string_view section) const;

    // Gives `key` in the first section named `section` the value `text`:
    // - an existing entry keeps everything up to and including the blanks after its '=' and its line end;
    //   only the value between them changes (nothing changes when it already holds `text`);
    // - a missing key becomes "key=text" after the last entry of the section (right after the header
    //   when the section has none);
    // - a missing section becomes "[section]" and "key=text" at the end of the text, after a blank line.
    // New lines take the line end of the text's first line (the document's NewLineEnd when it has none). A
    // value ends at its first line break or zero byte, so that it can never make lines of its own. Section
    // and key names must not hold line breaks, '[', ']' or '='. True when the text changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view text);

private:
    struct Line {
        std::size_t begin; // first byte of the line
        std::size_t end;   // the line feed (or the end of the text)
        std::size_t next;  // where the following line begins
    };
    struct SectionSpan {
        Line header;
        std::size_t end; // where the next section header (or the end of the text) begins
    };

    std::size_t firstLine() const;
    Line lineAt(std::size_t begin) const;
    std::optional<SectionSpan> findSection(std::string_view name) const;
    std::string_view lineEnd() const;

    std::string m_content;
    NewLineEnd m_newLines = NewLineEnd::LineFeed;
};

} // namespace tambrix
