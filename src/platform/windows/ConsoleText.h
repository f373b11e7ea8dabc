#pragma once

#include <windows.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tambrix::platform::windows {

// Writes the program's UTF-8 texts to a console as whole characters. A console shown bytes one by one, or
// cut anywhere, turns each piece of a character into a replacement character; so the text is collected,
// and only complete UTF-8 sequences are handed to WriteConsoleW, as UTF-16, at each flush (an unfinished
// sequence waits for its rest). The console's code page then plays no part.
class ConsoleTextBuffer final : public std::streambuf {
public:
    explicit ConsoleTextBuffer(HANDLE console) : m_console(console) {}
    ~ConsoleTextBuffer() override { sync(); }
    ConsoleTextBuffer(const ConsoleTextBuffer&) = delete;
    ConsoleTextBuffer& operator=(const ConsoleTextBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    // Writes what is complete; -1 when the console refuses it.
    int sync() override;

private:
    HANDLE m_console;
    std::string m_pending;
};

// True when `handle` is a console's screen buffer (not a file, a pipe or NUL).
bool IsConsole(HANDLE handle);

// The stream for one of the standard output streams (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE): `bytes` (the
// C++ stream over it, which carries bytes unchanged, right for files and pipes) unless that stream is a
// console, which is then written as ConsoleTextBuffer does. A console stream for standard error is
// flushed after every output, as std::cerr is.
class StandardTextStream {
public:
    StandardTextStream(DWORD which, std::ostream& bytes);
    // Flushes what is still held for a console.
    ~StandardTextStream();
    StandardTextStream(const StandardTextStream&) = delete;
    StandardTextStream& operator=(const StandardTextStream&) = delete;

    std::ostream& stream() { return m_console ? *m_console : m_bytes; }

private:
    std::ostream& m_bytes;
    std::unique_ptr<ConsoleTextBuffer> m_buffer;
    std::unique_ptr<std::ostream> m_console;
};

// The console's input code page set to UTF-8 for as long as it lives, so that text typed or pasted at the
// console reaches the program in UTF-8, and the code page it had put back at the end; the output code page
// is never changed (ConsoleTextBuffer does not need it). Nothing happens without a console.
class ConsoleInputUtf8 {
public:
    ConsoleInputUtf8();
    ~ConsoleInputUtf8();
    ConsoleInputUtf8(const ConsoleInputUtf8&) = delete;
    ConsoleInputUtf8& operator=(const ConsoleInputUtf8&) = delete;

private:
    UINT m_before = 0; // 0: nothing to put back
};

} // namespace tambrix::platform::windows
