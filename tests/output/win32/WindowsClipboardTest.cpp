#include "output/win32/WindowsClipboard.h"

#include "base/RunTimeError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>
#include <thread>

namespace tambrix::win32output {
namespace {

// The bytes of a clipboard format up to its terminating zero, read as another program reads them.
template <typename Char> std::basic_string<Char> clipboardFormat(UINT format) {
    std::basic_string<Char> text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE data = ::GetClipboardData(format)) {
        if (const auto* locked = static_cast<const Char*>(::GlobalLock(data))) {
            text = locked;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// What the ANSI code page makes of a text: the CF_TEXT that the function must have put.
std::string inAnsiCodePage(const std::wstring& wide) {
    std::string ansi(wide.size() * 4 + 1, '\0');
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                             ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(length));
    return ansi;
}

TEST(WindowsClipboard, PutsTheTextAsUnicodeAndInTheAnsiCodePage) {
    struct Case {
        const char* utf8;
        const wchar_t* wide;
        const char* windows1252; // CF_TEXT where the ANSI code page is Windows-1252
    };
    const Case cases[] = {
        {"Name\tProductname\r\nEDIT\tNordwind Edit\r\n", L"Name\tProductname\r\nEDIT\tNordwind Edit\r\n",
         "Name\tProductname\r\nEDIT\tNordwind Edit\r\n"},
        // A character of the code page is its one byte; one beyond it is the default character.
        {"f\xC3\xBCr C:\\Pr\xC3\xBC"
         "fung\\\xE6\xB5\x8B\xE8\xAF\x95\r\n",
         L"f\u00FCr C:\\Pr\u00FCfung\\\u6D4B\u8BD5\r\n",
         "f\xFCr C:\\Pr\xFC"
         "fung\\??\r\n"},
        {"", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        PutClipboardText(c.utf8, nullptr);
        EXPECT_EQ(clipboardFormat<wchar_t>(CF_UNICODETEXT), c.wide);
        EXPECT_EQ(clipboardFormat<char>(CF_TEXT),
                  ::GetACP() == 1252 ? c.windows1252 : inAnsiCodePage(c.wide));
    }
}

TEST(WindowsClipboard, ReplacesWhatWasThereAndBelongsToTheOwner) {
    const HWND owner =
        ::CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const UINT other = ::RegisterClipboardFormatW(L"Tambrix test format");
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(::SetClipboardData(other, memory), nullptr);
    ::CloseClipboard();

    PutClipboardText("one row\r\n", owner);
    EXPECT_FALSE(::IsClipboardFormatAvailable(other));
    EXPECT_EQ(::GetClipboardOwner(), owner);
    EXPECT_EQ(clipboardFormat<char>(CF_TEXT), "one row\r\n");
    ::DestroyWindow(owner);
}

TEST(WindowsClipboard, AClipboardHeldOpenElsewhereGivesTheClipboardError) {
    PutClipboardText("before", nullptr);
    // A window of another thread holds the clipboard open until the put has given up.
    std::promise<bool> opened;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread holder([&] {
        const HWND window = ::CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                              nullptr, nullptr);
        const bool open = window && ::OpenClipboard(window);
        opened.set_value(open);
        finished.wait();
        if (open)
            ::CloseClipboard();
        if (window)
            ::DestroyWindow(window);
    });
    const bool held = opened.get_future().get();
    try {
        PutClipboardText("after", nullptr);
        ADD_FAILURE() << "no clipboard error";
    } catch (const ClipboardError& error) {
        EXPECT_EQ(StandardErrorText(error), "Zwischenablage kann nicht ge\xC3\xB6"
                                            "ffnet werden.");
    }
    done.set_value();
    holder.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(clipboardFormat<char>(CF_TEXT), "before");
}

} // namespace
} // namespace tambrix::win32output
