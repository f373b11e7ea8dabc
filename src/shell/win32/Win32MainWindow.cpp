/*
 * Puts the form on screen as one Win32 window and connects it with m_model in both directions.
 * Messages reach procedure, go on to onMessage and from there, for commands, double clicks and
 * closing, into the model; the model was given this object and calls back into methods such as
 * stateChanged and gridChanged. Sizes are kept in design pixels (96 dpi) and converted by m_scale,
 * which applyDpi replaces together with the fonts. The buttons, the path field and the label are
 * looked up by id at each use, while the grid is held in m_grid. The constructor's order matters:
 * window, scale, controls, then the model's first state.
 */
#include "shell/win32/Win32MainWindow.h"

#include "formats/DateTimeFormats.h"
#include "output/PrintReport.h"
#include "output/win32/ReportMomentNow.h"
#include "output/win32/WindowsClipboard.h"
#include "shell/win32/ControlIds.h"
#include "shell/win32/Win32AboutDialog.h"
#include "shell/win32/Win32FileDialog.h"
#include "shell/win32/Win32MessageBoxes.h"
#include "shell/win32/Win32SecondInstance.h"
#include "shell/win32/Win32Text.h"
#include "window/AccessKeys.h"
#include "window/FormResize.h"

#include <algorithm>

namespace tambrix::shell::win32 {

namespace {

using window::Control;
using window::ControlKind;
using window::DesignOf;

constexpr wchar_t kWindowClass[] = L"TambrixMainWindow";
// Posted by requestEnd(), which may run on another thread.
constexpr UINT kEndRequest = WM_APP + 1;

// This order serves twice: createControls makes the buttons in it, which sets their tab order, and
// stateChanged visits them in it when it moves the focus off disabled buttons.
constexpr std::array<Control, 4> kButtons{Control::SearchFileButton, Control::StartButton,
                                          Control::PrintButton, Control::InfoButton};

// LR_SHARED leaves the icon with the system, so no caller has to destroy it. Where the program has
// no icon resource 1, the stock application icon, which is shared too, takes its place.
HICON programIcon() {
    if (const auto icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                          IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED)))
        return icon;
    return ::LoadIconW(nullptr, IDI_APPLICATION);
}

// The right and bottom edges of a RECT lie just outside it, so plain differences give the size:
// 100, 50, 740, 530 becomes a frame at 100, 50 of 640 x 480.
window::WindowFrame frameOf(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Setting a text makes the control repaint even when the text is the same. stateChanged passes the
// whole state each time, so the comparison spares the unchanged captions a flicker.
void setTextIfChanged(HWND control, const std::string& text) {
    if (WindowTextOf(control) != text)
        ::SetWindowTextW(control, ToUtf16(text).c_str());
}

// Called once per monitor while EnumDisplayMonitors runs; `screens` is the vector that desktop()
// passes. A monitor that gives no information is left out, and TRUE lets the enumeration go on to
// the next.
BOOL CALLBACK addScreen(HMONITOR monitor, HDC, LPRECT, LPARAM screens) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info))
        return TRUE;
    auto& list = *reinterpret_cast<std::vector<window::WindowFrame>*>(screens);
    // The primary screen first.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        list.insert(list.begin(), frameOf(info.rcMonitor));
    else
        list.push_back(frameOf(info.rcMonitor));
    return TRUE;
}

} // namespace

Win32MainWindow::Win32MainWindow(platform::SystemServices& services, MainWindowOptions options)
    : m_services(services), m_options(options), m_model(services, *this),
      m_pump([this](char letter) { return onAccessKey(letter); }) {
    // A window class is registered once per process, so the static initialiser runs for the first
    // window only and later ones find the class in place.
    static const ATOM windowClass = [] {
        WNDCLASSEXW made{};
        made.cbSize = sizeof made;
        made.style = CS_DBLCLKS; // FormDblClick
        made.lpfnWndProc = &Win32MainWindow::procedure;
        made.hInstance = ::GetModuleHandleW(nullptr);
        made.hIcon = programIcon();
        made.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour can stand in for a brush when 1 is added to its index; the window class
        // then needs no brush of its own to free.
        made.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        made.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&made);
    }();
    (void)windowClass;
    const window::Place designed{190, 214, 649, 539};
    m_window = ::CreateWindowExW(
        WS_EX_CONTROLPARENT, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, designed.left,
        designed.top, designed.width, designed.height, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    // From here the order counts. The scale needs the window's monitor, applyDpi sends fonts to
    // controls and uses m_grid, so createControls comes before it, and the model shows its form
    // last, when its calls to stateChanged or gridChanged find controls to work on.
    m_pump.serve(m_window);
    m_menu.attachTo(m_window);
    m_scale = DpiScale(WindowDpi(m_window));
    createControls();
    applyDpi(m_scale.dpi());
    m_model.showDesignedForm();
}

Win32MainWindow::~Win32MainWindow() {
    // Set before DestroyWindow, which sends WM_DESTROY at once: the handler then posts no quit
    // message, so destroying this object does not end the message loop. The window may already be
    // gone through WM_CLOSE, hence the IsWindow test.
    m_destroying = true;
    if (m_window && ::IsWindow(m_window))
        ::DestroyWindow(m_window);
    if (m_cursorBusy)
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

// --- The form ----------------------------------------------------------------------------------------

HWND Win32MainWindow::control(Control which) const {
    return ::GetDlgItem(m_window, IdOf(which));
}

// The controls are made with no size, text or font. applyDpi gives them fonts and places, and the
// model's first state brings the captions.
void Win32MainWindow::createControls() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto make = [&](DWORD exStyle, const wchar_t* windowClass, DWORD style, Control which) {
        ::CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, m_window,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(which))), instance, nullptr);
    };
    // In the tab order of the design: the dialog manager moves through the controls in the order they were
    // made. The label, which takes no focus, comes last.
    m_grid =
        std::make_unique<ResultListView>(m_window, IdOf(Control::Grid), m_model.grid(), m_model.encoding());
    make(WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, Control::PathField);
    for (const Control button : kButtons)
        make(0, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, button);
    make(0, L"STATIC", SS_LEFTNOWORDWRAP, Control::PathLabel);
}

// m_scale is replaced first because the fonts, the grid and the layout are all computed from it.
// The window's own size is not touched: placeWindow and WM_DPICHANGED set it afterwards.
void Win32MainWindow::applyDpi(int dpi) {
    m_scale = DpiScale(dpi);
    m_controlFont.reset(MakeFont(window::kControlFont, m_scale));
    m_gridFont.reset(MakeFont(window::kGridFont, m_scale));
    for (const Control which : {Control::PathField, Control::PathLabel, Control::SearchFileButton,
                                Control::StartButton, Control::PrintButton, Control::InfoButton})
        ::SendMessageW(control(which), WM_SETFONT, reinterpret_cast<WPARAM>(m_controlFont.get()), TRUE);
    m_grid->setScale(m_scale, m_gridFont.get());
    layoutControls();
}

void Win32MainWindow::layoutControls() {
    for (const window::ControlDesign& design : window::FormDesign()) {
        // An entry with an empty place has nothing to position. The grid is left to
        // fitGridToWindow, since its size follows the window and not the design.
        if (design.place == window::Place{} || design.control == Control::Grid)
            continue;
        const RECT rect = m_scale.device(design.place);
        ::SetWindowPos(control(design.control), nullptr, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fitLabel();
    fitGridToWindow();
}

void Win32MainWindow::fitLabel() {
    // The label keeps its designed place and grows where the face is wider than the designed one.
    const HWND label = control(Control::PathLabel);
    const std::wstring text = ToUtf16(WindowTextOf(label));
    RECT extent{0, 0, 0, 0};
    {
        // DrawTextW measures with the font selected into the DC, so the label's own font must be
        // selected first. With DT_CALCRECT nothing is drawn; only `extent` is filled. The locals
        // end in reverse order at the closing brace, the font selection before the DC.
        const MeasuringDc dc;
        const SelectedObject font(dc.get(), m_controlFont.get());
        ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent,
                    DT_CALCRECT | DT_SINGLELINE);
    }
    const RECT designed = m_scale.device(DesignOf(Control::PathLabel).place);
    // The version 6 static control draws a text a pixel or two wider than GDI measures it (seen under
    // Wine): a few design pixels more keep its last letter.
    const int width = std::max<int>(designed.right - designed.left, extent.right + m_scale.device(4));
    ::SetWindowPos(label, nullptr, 0, 0, width, designed.bottom - designed.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(label, nullptr, TRUE);
}

void Win32MainWindow::fitGridToWindow() {
    // FormResize's limits are the design's pixels: the sizes are compared and computed at 96 dpi.
    RECT outer{}, client{};
    ::GetWindowRect(m_window, &outer);
    ::GetClientRect(m_window, &client);
    // The client rectangle starts at 0, 0, so its right and bottom are its width and height. At
    // 144 dpi, for example, an outer width of 900 device pixels is compared as 600, and a
    // resulting width of 500 is shown as 750.
    const window::GridSize size = window::FormResizeGridSize(
        m_scale.design(outer.right - outer.left), m_scale.design(outer.bottom - outer.top),
        m_scale.design(client.right), m_scale.design(client.bottom));
    const window::Place place = DesignOf(Control::Grid).place;
    ::SetWindowPos(m_grid->handle(), nullptr, m_scale.device(place.left), m_scale.device(place.top),
                   m_scale.device(size.width), m_scale.device(size.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::show(int showCommand) {
    ::ShowWindow(m_window, showCommand);
    ::UpdateWindow(m_window);
    ::SetFocus(m_grid->handle()); // the first control of the tab order
}

// --- The state the model tells -----------------------------------------------------------------------

void Win32MainWindow::stateChanged(const window::WindowState& state) {
    setTextIfChanged(m_window, state.title);
    const HWND label = control(Control::PathLabel);
    if (WindowTextOf(label) != state[Control::PathLabel].caption) {
        ::SetWindowTextW(label, ToUtf16(state[Control::PathLabel].caption).c_str());
        fitLabel();
    }
    // The focus must move before the button is disabled. If it lands on a later button that is to
    // be disabled too, that button's own turn moves it on, and buttons disabled earlier in the
    // loop are skipped by GetNextDlgTabItem.
    for (const Control which : kButtons) {
        const HWND button = control(which);
        setTextIfChanged(button, state[which].caption);
        const bool enabled = state[which].enabled;
        if (!enabled && ::GetFocus() == button)
            ::SetFocus(::GetNextDlgTabItem(m_window, button, FALSE)); // a disabled control keeps no focus
        if ((::IsWindowEnabled(button) != FALSE) != enabled)
            ::EnableWindow(button, enabled);
    }
    m_menu.show(state);
    if ((::IsWindowEnabled(m_window) != FALSE) != state.acceptsInput)
        ::EnableWindow(m_window, state.acceptsInput);
    if (state.busy != m_cursorBusy) {
        // The flag changes before showCursor runs, because both showCursor and the WM_SETCURSOR
        // handler choose the cursor by it.
        m_cursorBusy = state.busy;
        showCursor();
    }
}

void Win32MainWindow::showCursor() {
    // The cursor now, wherever the pointer is; WM_SETCURSOR keeps the hourglass at every move. Once it is
    // gone, the control under the pointer sets its own cursor (the path field's text cursor, say).
    ::SetCursor(::LoadCursorW(nullptr, m_cursorBusy ? IDC_WAIT : IDC_ARROW));
    POINT at{};
    ::GetCursorPos(&at);
    const HWND under = ::WindowFromPoint(at);
    // Windows sends WM_SETCURSOR when the mouse moves, so a pointer at rest would keep the plain
    // arrow. The message is therefore sent by hand, built as for a move over a client area, and
    // only to this window or one inside it.
    if (!m_cursorBusy && under && (under == m_window || ::IsChild(m_window, under)))
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void Win32MainWindow::gridChanged() {
    m_grid->refresh();
}

std::string Win32MainWindow::pathText() {
    return WindowTextOf(control(Control::PathField));
}

void Win32MainWindow::setPathText(const std::string& text) {
    ::SetWindowTextW(control(Control::PathField), ToUtf16(text).c_str());
}

// --- Place and size ----------------------------------------------------------------------------------

void Win32MainWindow::placeWindow(const window::WindowPlacement& placement) {
    // The corner in desktop pixels first: the monitor there says the scale of the size.
    const window::WindowFrame& frame = placement.frame;
    ::SetWindowPos(m_window, nullptr, frame.left, frame.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // If the move has already brought a WM_DPICHANGED, m_scale has the new dpi and nothing is done
    // twice. Either way the widths, the row height and the window size below are converted at the
    // scale of the target monitor.
    if (const int dpi = WindowDpi(m_window); dpi != m_scale.dpi())
        applyDpi(dpi);
    m_grid->setColumnWidths(placement.columnWidths);
    m_grid->setRowHeight(placement.rowHeight);
    ::SetWindowPos(m_window, nullptr, 0, 0, m_scale.device(frame.width), m_scale.device(frame.height),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The counterpart of placeWindow, in the same mixed units: the corner in desktop pixels, the size,
// column widths and row height in design pixels. At 144 dpi a window 900 pixels wide is reported
// as 600.
window::WindowPlacement Win32MainWindow::placement() {
    RECT bounds{};
    if (::IsIconic(m_window) || ::IsZoomed(m_window)) {
        // The bounds it gets back when it is restored, which Windows gives in the coordinates of the work
        // area (the screen less the taskbar).
        WINDOWPLACEMENT saved{};
        saved.length = sizeof saved;
        ::GetWindowPlacement(m_window, &saved);
        bounds = saved.rcNormalPosition;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Work area coordinates become screen coordinates by adding the offset of the work area in
        // its monitor. A taskbar 60 pixels wide at the left edge shifts the bounds 60 to the
        // right; one at the bottom shifts nothing.
        if (::GetMonitorInfoW(::MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor))
            ::OffsetRect(&bounds, monitor.rcWork.left - monitor.rcMonitor.left,
                         monitor.rcWork.top - monitor.rcMonitor.top);
    } else {
        ::GetWindowRect(m_window, &bounds);
    }
    window::WindowPlacement placement;
    placement.frame = {bounds.left, bounds.top, m_scale.design(bounds.right - bounds.left),
                       m_scale.design(bounds.bottom - bounds.top)};
    placement.columnWidths = m_grid->columnWidths();
    placement.rowHeight = m_grid->rowHeight();
    return placement;
}

window::Desktop Win32MainWindow::desktop() {
    window::Desktop desktop;
    // Sizes, widths and the row height are design pixels, which the window scales to its monitor: the
    // row height of a sixth of an inch is 16 of them on every screen.
    desktop.logicalDpiY = 96;
    ::EnumDisplayMonitors(nullptr, nullptr, addScreen, reinterpret_cast<LPARAM>(&desktop.screens));
    return desktop;
}

// --- Dialogs -----------------------------------------------------------------------------------------

void Win32MainWindow::showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    ShowMessageBox(m_window, text, caption, icon);
}

bool Win32MainWindow::askOkCancel(const std::string& caption, const std::string& text) {
    return AskOkCancelBox(caption, text);
}

std::optional<std::string> Win32MainWindow::browseForProgram(const std::string& fieldPath) {
    return BrowseForProgramFile(m_window, fieldPath);
}

void Win32MainWindow::showAbout(Language language) {
    ShowAboutDialog(m_window, language);
}

void Win32MainWindow::printReport(const window::ReportRequest& request) {
    // The printer canvas is made at the first report and kept for later ones, so a session that
    // prints nothing never creates it.
    if (!m_printer)
        m_printer = std::make_unique<win32output::GdiPrinterCanvas>(this);
    const DateTimeFormats formats(m_services.intlSection());
    const ReportSettings settings{formats, request.encoding,
                                  win32output::ReportMomentNow(m_services.today())};
    // The path arrives as UTF-8 and is converted to the encoding named in the request, the same
    // one the settings carry. `formats` is a named local declared before `settings`, so it lasts
    // until the report is done.
    PrintReport(request.language, *request.grid, FromUtf8(request.programPath, request.encoding), settings,
                *m_printer);
}

void Win32MainWindow::setClipboardText(const std::string& text) {
    win32output::PutClipboardText(text, m_window);
}

// --- The window and the program ----------------------------------------------------------------------

void Win32MainWindow::bringToFront() {
    ::SetForegroundWindow(m_window);
    ::BringWindowToTop(m_window);
}

// Sent, not posted: WM_CLOSE has been handled when this returns, and the window may be gone by
// then, though this object still exists.
void Win32MainWindow::closeWindow() {
    ::SendMessageW(m_window, WM_CLOSE, 0, 0);
}

// Posted, so the close waits until the running handler has returned to the message loop.
void Win32MainWindow::closeWindowSoon() {
    ::PostMessageW(m_window, WM_CLOSE, 0, 0);
}

void Win32MainWindow::startSecondInstance() {
    if (m_options.startsSecondInstance)
        StartSecondInstance();
}

void Win32MainWindow::requestEnd() {
    ::PostMessageW(m_window, kEndRequest, 0, 0);
}

// --- Messages ----------------------------------------------------------------------------------------

LRESULT CALLBACK Win32MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The `this` given to CreateWindowExW arrives here and is stored with the window for later
    // messages. Until the constructor has the handle in m_window, messages go to DefWindowProcW,
    // so onMessage does not run for a half-made window.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->m_window != window)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT Win32MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // A button's click, a menu item (notification 0) or an accelerator (1); the path field's own
        // notifications give no command.
        if (HIWORD(wParam) <= 1)
            onCommand(LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        // m_grid is still empty while the list view's constructor runs, and the control can
        // already notify its parent then; such messages take the default way.
        if (m_grid && m_grid->onNotify(*reinterpret_cast<NMHDR*>(lParam)))
            return 0;
        break;
    case WM_SIZE:
        // A minimized window has no client area worth fitting, so the grid keeps its size until
        // the window is restored.
        if (m_grid && wParam != SIZE_MINIMIZED)
            fitGridToWindow();
        return 0;
    case WM_SETCURSOR:
        if (m_cursorBusy) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            // A child's default handling asks its parent first, and TRUE ends the matter there:
            // the hourglass stays over the controls too.
            return TRUE;
        }
        break;
    case WM_LBUTTONDBLCLK:
        m_model.atHandlerEdge([this] { m_model.onDoubleClicked(); });
        return 0;
    case WM_ACTIVATE:
        // The focus goes back to the control that had it when the window was left.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (const HWND focus = ::GetFocus(); focus && ::IsChild(m_window, focus))
                m_focus = focus;
        } else if (m_focus && ::IsWindow(m_focus) && ::IsWindowEnabled(m_focus)) {
            ::SetFocus(m_focus);
            // DefWindowProcW would put the focus on the window itself and undo the line above, so
            // the message ends here. With no remembered control, or a disabled one, the default
            // handling is left to act.
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // The new scale must be in place before the resize: SetWindowPos brings a WM_SIZE, and
        // fitGridToWindow converts with m_scale.
        applyDpi(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // The model decides: on false the window stays open and nothing else happens.
        if (m_model.closeRequested())
            ::DestroyWindow(m_window);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends after this returns: the settings are written now, as a close writes them.
        if (wParam)
            m_model.closeRequested();
        return 0;
    case kEndRequest:
        m_model.endRequested();
        return 0;
    case WM_DESTROY:
        // Only a window closed while this object lives on ends the message loop; the destructor
        // has set m_destroying for its own case.
        if (!m_destroying)
            ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_window, message, wParam, lParam);
}

// Ids that belong to no control, and controls whose design names no command, are ignored here.
void Win32MainWindow::onCommand(int id) {
    const std::optional<Control> which = ControlOfId(id);
    if (!which)
        return;
    if (const window::Command command = DesignOf(*which).command; command != window::Command::None)
        m_model.command(command);
}

// Returns true when the letter had a target and has been acted on, false when m_pump's key found
// none. What happens depends on the kind of the target, not on the letter.
bool Win32MainWindow::onAccessKey(char letter) {
    const std::optional<Control> target = window::AccessKeyTarget(m_model.state(), letter);
    if (!target)
        return false;
    switch (DesignOf(*target).kind) {
    case ControlKind::Menu:
        // The menu bar opens the menu of the letter, as Alt and the letter open it where no control has it.
        ::SendMessageW(m_window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(letter));
        break;
    // A label takes no focus, so its letter leads to the field it names, with the whole text
    // selected (0 to -1) so that typing replaces it.
    case ControlKind::Label: {
        const HWND field = control(window::kPathLabelBuddy);
        ::SetFocus(field);
        ::SendMessageW(field, EM_SETSEL, 0, -1);
        break;
    }
    default:
        // The button takes the focus before its command runs, as with a click. Should the command
        // disable it, stateChanged finds the focus there and moves it on. Targets of other kinds
        // run their command and leave the focus alone.
        if (DesignOf(*target).kind == ControlKind::Button)
            ::SetFocus(control(*target));
        m_model.command(DesignOf(*target).command);
        break;
    }
    return true;
}

} // namespace tambrix::shell::win32
