#include "platform/windows/ConsoleText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tambrix::platform::windows {
namespace {

// A console screen buffer of our own, in a console made for the test (one that the test is run from may
// be a terminal that cannot be read back), closed at the end. The test's output is not on a console.
class ScreenBuffer {
public:
    ScreenBuffer() {
        if (!IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))) {
            ::FreeConsole();
            ::AllocConsole();
        }
        m_handle =
            ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    }
    ~ScreenBuffer() {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    HANDLE handle() const { return m_handle; }
    // The first row, blanks at its end removed.
    std::wstring firstRow() const {
        std::wstring text(200, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(m_handle, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0},
                                      &read);
        text.resize(read);
        text.erase(text.find_last_not_of(L' ') + 1);
        return text;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST(ConsoleTextBuffer, ShowsCharactersWholeWhereverTheTextIsCutOrFlushed) {
    // "JÖRG€ 测" cut inside each of its two-, three- and four-byte characters, each piece flushed.
    struct Row {
        const char* name;
        std::string first, second;
    };
    const Row rows[] = {
        {"whole", "J\xC3\x96RG\xE2\x82\xAC \xE6\xB5\x8B\xF0\x9F\x98\x80", ""},
        {"a two-byte character cut", "J\xC3", "\x96RG\xE2\x82\xAC \xE6\xB5\x8B\xF0\x9F\x98\x80"},
        {"a three-byte character cut", "J\xC3\x96RG\xE2\x82", "\xAC \xE6\xB5\x8B\xF0\x9F\x98\x80"},
        {"a four-byte character cut", "J\xC3\x96RG\xE2\x82\xAC \xE6\xB5\x8B\xF0\x9F", "\x98\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenBuffer screen;
        ASSERT_NE(screen.handle(), INVALID_HANDLE_VALUE);
        {
            ConsoleTextBuffer buffer(screen.handle());
            std::ostream out(&buffer);
            out << row.first << std::flush;
            out << row.second;
        }
        EXPECT_EQ(screen.firstRow(), L"J\u00D6RG\u20AC \u6D4B\U0001F600");
    }
}

} // namespace
} // namespace tambrix::platform::windows
