#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix {

// How the 8-bit texts of a back end are encoded: a simulated Windows machine holds Windows-1252 (ANSI)
// bytes, this machine holds the file system's bytes, taken as UTF-8.
enum class TextEncoding { Windows1252, Utf8 };

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// The text in UTF-8. Windows-1252 bytes map to their characters; the five unassigned bytes map to the
// C1 control characters of the same number, so that every byte survives. UTF-8 text is passed unchanged.
std::string ToUtf8(std::string_view text, TextEncoding encoding);

// UTF-8 text in the encoding; nullopt when a character has no Windows-1252 byte or the UTF-8 is invalid.
// UTF-8 text is passed unchanged.
std::optional<std::string> FromUtf8Strict(std::string_view utf8, TextEncoding encoding);

// As FromUtf8Strict, with '?' for each character (or invalid byte) that has no Windows-1252 byte.
std::string FromUtf8(std::string_view utf8, TextEncoding encoding);

// The text cut to at most `maxBytes` bytes; in UTF-8 never in the middle of a character.
std::string CutText(std::string_view text, std::size_t maxBytes, TextEncoding encoding);

// The UTF-8 text made safe to show on a terminal: a control character would act there (ESC starts a
// sequence that can set the window title or move the cursor), so each one is written as a visible
// escape. A C0 control or DEL becomes \xHH with two lowercase hexadecimal digits (ESC is \x1b, BEL
// \x07, a tab \x09), a C1 control U+0080 to U+009F becomes \u0080 to \u009f, and a byte that is no
// valid UTF-8 becomes \xHH. Every other character, a backslash too, stays as it is.
std::string TerminalText(std::string_view utf8);

// The text up to its first zero byte.
std::string_view UpToZero(std::string_view text);

} // namespace tambrix
