#include "output/win32/WindowsClipboard.h"

#include "base/RunTimeError.h"
#include "output/win32/Utf16Text.h"

#include <cstring>
#include <new>

namespace tambrix::win32output {

namespace {

// A block of movable global memory holding a copy of some bytes, freed unless the clipboard took it.
class ClipboardBlock {
public:
    ClipboardBlock(const void* bytes, std::size_t size) : m_memory(::GlobalAlloc(GMEM_MOVEABLE, size)) {
        void* target = m_memory ? ::GlobalLock(m_memory) : nullptr;
        if (target == nullptr) {
            release();
            throw std::bad_alloc();
        }
        std::memcpy(target, bytes, size);
        ::GlobalUnlock(m_memory);
    }
    ~ClipboardBlock() { release(); }
    ClipboardBlock(const ClipboardBlock&) = delete;
    ClipboardBlock& operator=(const ClipboardBlock&) = delete;

    // Hands the block to the clipboard in `format`; from then on the system owns it.
    bool placeAs(UINT format) {
        if (::SetClipboardData(format, m_memory) == nullptr)
            return false;
        m_memory = nullptr;
        return true;
    }

private:
    void release() {
        if (m_memory)
            ::GlobalFree(m_memory);
        m_memory = nullptr;
    }
    HGLOBAL m_memory;
};

// The clipboard held open for this thread while the object lives.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (::OpenClipboard(owner))
                return;
            ::Sleep(10);
        }
        throw ClipboardError::cannotOpen();
    }
    ~OpenClipboardScope() { ::CloseClipboard(); }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
};

// `wide` in the ANSI code page, with the terminating zero.
std::string ansiText(const std::wstring& wide) {
    // The terminating zero is converted along with the text.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size() + 1),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size() + 1), ansi.data(), size,
                          nullptr, nullptr);
    return ansi;
}

} // namespace

void PutClipboardText(const std::string& text, HWND owner) {
    // Both blocks are made before the clipboard is touched, so that memory that runs out changes nothing.
    const std::wstring wide = ToUtf16(text);
    const std::string ansi = ansiText(wide);
    ClipboardBlock unicodeBlock(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ClipboardBlock ansiBlock(ansi.data(), ansi.size());
    const OpenClipboardScope open(owner);
    if (!::EmptyClipboard() || !unicodeBlock.placeAs(CF_UNICODETEXT) || !ansiBlock.placeAs(CF_TEXT))
        throw ClipboardError::cannotWrite();
}

} // namespace tambrix::win32output
