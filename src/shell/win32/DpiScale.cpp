#include "shell/win32/DpiScale.h"

#include "shell/win32/Win32Text.h"

#include <string_view>

namespace tambrix::shell::win32 {

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);

// GetDpiForWindow where user32 has it, looked up once: linked directly it would keep the programs from
// starting on systems before Windows 10.
GetDpiForWindowCall getDpiForWindow() {
    static const GetDpiForWindowCall call = [] {
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        const FARPROC found = user32 ? ::GetProcAddress(user32, "GetDpiForWindow") : nullptr;
        // A function pointer of one type to another goes through the generic one, void (*)().
        return reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void (*)()>(found));
    }();
    return call;
}

} // namespace

int WindowDpi(HWND window) {
    if (const GetDpiForWindowCall call = getDpiForWindow(); call && window) {
        if (const UINT dpi = call(window); dpi > 0)
            return static_cast<int>(dpi);
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

HFONT MakeFont(const window::FontDesign& design, const DpiScale& scale) {
    const std::string_view family = design.family;
    const std::wstring face = family == "MS Sans Serif" ? L"Microsoft Sans Serif" : ToUtf16(family);
    LOGFONTW font{};
    font.lfHeight = -scale.device(design.pixelHeight);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return ::CreateFontIndirectW(&font);
}

} // namespace tambrix::shell::win32
