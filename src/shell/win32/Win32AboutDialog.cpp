#include "shell/win32/Win32AboutDialog.h"

#include "base/Texts.h"
#include "shell/win32/ControlIds.h"
#include "shell/win32/DpiScale.h"
#include "shell/win32/GdiObjects.h"
#include "shell/win32/Win32Text.h"

#include <array>
#include <cstring>
#include <string>

namespace tambrix::shell::win32 {

namespace {

constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);
constexpr window::FontDesign kDialogFont{"System", 13};
constexpr window::FontDesign kLabelFont{"MS Sans Serif", 12};
constexpr window::Place kClient{0, 0, 420, 242};
constexpr window::Place kSymbol{10, 16, 32, 32};
constexpr window::Place kOkButton{358, 31, 53, 29};
constexpr window::Place kGroupBox{54, 0, 289, 151};
constexpr int kLabelLeft = 54 + 10; // 10, 12 inside the group box
constexpr int kLabelTop = 0 + 12;

// What the dialog's procedure keeps while the dialog shows.
struct AboutState {
    Language language;
    DpiScale scale;
    UniqueFont dialogFont;
    UniqueFont labelFont;
    UniqueBrush silver{::CreateSolidBrush(kSilver)};
    HICON icon = nullptr; // shared: the program's or the system's, not destroyed
};

HWND child(HWND dialog, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id) {
    return ::CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                             nullptr);
}

void place(HWND control, const RECT& rect) {
    ::SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the fonts for the dialog's dpi and puts every control at its scaled place, the dialog at its
// scaled size in the middle of its monitor.
void layout(HWND dialog, AboutState& state) {
    state.scale = DpiScale(WindowDpi(dialog));
    state.dialogFont.reset(MakeFont(kDialogFont, state.scale));
    state.labelFont.reset(MakeFont(kLabelFont, state.scale));
    ::SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state.dialogFont.get()), FALSE);
    for (const int id : {IDOK, kAboutLabelId, kAboutGroupId})
        ::SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(state.labelFont.get()), TRUE);

    place(::GetDlgItem(dialog, kAboutSymbolId), state.scale.device(kSymbol));
    place(::GetDlgItem(dialog, IDOK), state.scale.device(kOkButton));
    place(::GetDlgItem(dialog, kAboutGroupId), state.scale.device(kGroupBox));
    // The label is as large as its text.
    const HWND label = ::GetDlgItem(dialog, kAboutLabelId);
    const std::wstring text = ToUtf16(AboutText(state.language));
    RECT extent{0, 0, 0, 0};
    {
        const MeasuringDc dc;
        const SelectedObject font(dc.get(), state.labelFont.get());
        ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent,
                    DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    }
    const int left = state.scale.device(kLabelLeft);
    const int top = state.scale.device(kLabelTop);
    place(label, {left, top, left + extent.right, top + extent.bottom});

    // The frame around the designed client area; then the client area made exact, whatever the frame's
    // metrics at this dpi.
    const RECT client = state.scale.device(kClient);
    RECT outer = client;
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    int width = outer.right - outer.left;
    int height = outer.bottom - outer.top;
    ::SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT shown{};
    ::GetClientRect(dialog, &shown);
    width += client.right - shown.right;
    height += client.bottom - shown.bottom;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    ::SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                   screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void build(HWND dialog, AboutState& state) {
    ::SetWindowTextW(dialog, ToUtf16(TextsFor(state.language).aboutCaption).c_str());
    state.icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (!state.icon)
        state.icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    // The OK button first: it is first in the tab order.
    const HWND ok =
        child(dialog, L"BUTTON", ToUtf16(kAboutOkCaption).c_str(), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    child(dialog, L"BUTTON", L"", BS_GROUPBOX, kAboutGroupId);
    child(dialog, L"STATIC", ToUtf16(AboutText(state.language)).c_str(), SS_LEFT | SS_NOPREFIX,
          kAboutLabelId);
    const HWND symbol = child(dialog, L"STATIC", L"", SS_ICON | SS_CENTERIMAGE, kAboutSymbolId);
    ::SendMessageW(symbol, STM_SETICON, reinterpret_cast<WPARAM>(state.icon), 0);
    layout(dialog, state);
    ::SetFocus(ok);
}

INT_PTR CALLBACK aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<AboutState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        build(dialog, *reinterpret_cast<AboutState*>(lParam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (state) {
            ::SetBkColor(reinterpret_cast<HDC>(wParam), kSilver);
            return reinterpret_cast<INT_PTR>(state->silver.get());
        }
        break;
    case WM_DPICHANGED:
        if (state)
            layout(dialog, *state);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

// A dialog template without controls (they are made when the dialog starts): a fixed frame with a title
// and a close box, modal. Its size is set in pixels once the dialog exists.
struct alignas(DWORD) AboutTemplate {
    std::array<WORD, 12> words{};

    AboutTemplate() {
        const DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        std::memcpy(words.data(), &style, sizeof style); // style; then the extended style, 0
        // Then the number of controls, the place and the size, 0; no menu, the dialog class, no title.
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }
};

} // namespace

void ShowAboutDialog(HWND owner, Language language) {
    const AboutTemplate dialog;
    AboutState state{language, DpiScale(), nullptr, nullptr};
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.get(), owner, aboutProcedure,
                              reinterpret_cast<LPARAM>(&state));
}

} // namespace tambrix::shell::win32
