#include "platform/windows/ConsoleText.h"

#include "platform/windows/WideText.h"

#include <algorithm>
#include <string_view>

namespace tambrix::platform::windows {

namespace {

// The number of leading bytes of `text` that end with a whole UTF-8 sequence: an unfinished sequence at the
// end (a lead byte whose continuation bytes have not all come) is left out. Bytes that are no UTF-8 count
// as whole, so that they are shown (as replacement characters) rather than held back for ever.
std::size_t completeLength(std::string_view text) {
    std::size_t start = text.size();
    // The last lead byte: at most three continuation bytes follow one.
    for (std::size_t back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto byte = static_cast<unsigned char>(text[start]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return text.size() - start < length ? start : text.size();
        }
    }
    return text.size();
}

} // namespace

ConsoleTextBuffer::int_type ConsoleTextBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    m_pending += traits_type::to_char_type(c);
    return c;
}

std::streamsize ConsoleTextBuffer::xsputn(const char* text, std::streamsize count) {
    m_pending.append(text, static_cast<std::size_t>(count));
    // A long text goes out in pieces, each of whole characters.
    if (m_pending.size() >= 65536 && sync() != 0)
        return 0;
    return count;
}

int ConsoleTextBuffer::sync() {
    const std::size_t complete = completeLength(m_pending);
    if (complete == 0)
        return 0;
    const std::wstring wide = Widen(std::string_view(m_pending).substr(0, complete));
    m_pending.erase(0, complete);
    for (std::size_t done = 0; done < wide.size();) {
        // A console takes a limited amount per call; what it took is counted.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!::WriteConsoleW(m_console, wide.data() + done, piece, &written, nullptr) || written == 0)
            return -1;
        done += written;
    }
    return 0;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

StandardTextStream::StandardTextStream(DWORD which, std::ostream& bytes) : m_bytes(bytes) {
    const HANDLE handle = ::GetStdHandle(which);
    if (!IsConsole(handle))
        return;
    m_buffer = std::make_unique<ConsoleTextBuffer>(handle);
    m_console = std::make_unique<std::ostream>(m_buffer.get());
    if (which == STD_ERROR_HANDLE)
        m_console->setf(std::ios::unitbuf);
}

StandardTextStream::~StandardTextStream() {
    if (m_console)
        m_console->flush();
}

ConsoleInputUtf8::ConsoleInputUtf8() {
    // 0 without a console.
    const UINT before = ::GetConsoleCP();
    if (before != 0 && before != CP_UTF8 && ::SetConsoleCP(CP_UTF8))
        m_before = before;
}

ConsoleInputUtf8::~ConsoleInputUtf8() {
    if (m_before != 0)
        ::SetConsoleCP(m_before);
}

} // namespace tambrix::platform::windows
