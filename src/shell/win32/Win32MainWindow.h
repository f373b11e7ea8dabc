#pragma once

#include "output/win32/GdiPrinterCanvas.h"
#include "shell/win32/DpiScale.h"
#include "shell/win32/GdiObjects.h"
#include "shell/win32/Win32ListView.h"
#include "shell/win32/Win32Menus.h"
#include "shell/win32/Win32MessagePump.h"
#include "window/MainWindowModel.h"
#include "window/WindowView.h"

#include <windows.h>

#include <memory>

namespace tambrix::shell::win32 {

// How a main window is made.
struct MainWindowOptions {
    // Start-up starts the program's second instance (the running executable with its one argument); a
    // test program, which is no Tambrix, leaves it out.
    bool startsSecondInstance = true;
};

// The main window on the Windows API: the path field with its label, the Search, Start, Print and Info
// buttons, the result grid (a list view) and the menu bar, built from the form's design
// (window::FormDesign) with the identifiers of ControlIds.h. It is a view of window::MainWindowModel, which
// decides what the window does: each state the model tells it sets the title, the captions, the enabled
// states, the check mark, whether the window takes input and the hourglass; every click, menu item and Alt
// letter goes to the model as its command. Left here is what only the Windows API knows: the controls'
// places at the monitor's dpi (design pixels scaled, again at WM_DPICHANGED), the frame and the normal
// window's bounds, the message boxes and dialogs, the clipboard, the printer through GDI and the message
// pump. The window is made hidden; show() shows it.
class Win32MainWindow final : public window::WindowView {
public:
    explicit Win32MainWindow(platform::SystemServices& services, MainWindowOptions options = {});
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    // Start-up (the designed form's FormCreate), as the model does it.
    void startUp() { m_model.startUp(); }
    // Shows the window as `showCommand` asks (ShowWindow's SW_ values).
    void show(int showCommand);
    // The window's message loop until it has closed; its exit code.
    int run() { return m_pump.run(); }
    // A request to end from outside (the console's Ctrl+C, a logoff): closes the window as File > Exit
    // does, so that the settings are written; a running check is cancelled first. Safe from any thread.
    void requestEnd();

    HWND handle() const { return m_window; }
    window::MainWindowModel& model() { return m_model; }

    // window::WindowView
    void stateChanged(const window::WindowState& state) override;
    void gridChanged() override;
    std::string pathText() override;
    void setPathText(const std::string& text) override;
    void placeWindow(const window::WindowPlacement& placement) override;
    window::WindowPlacement placement() override;
    window::Desktop desktop() override;
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool askOkCancel(const std::string& caption, const std::string& text) override;
    std::optional<std::string> browseForProgram(const std::string& fieldPath) override;
    void showAbout(Language language) override;
    void printReport(const window::ReportRequest& request) override;
    void setClipboardText(const std::string& text) override;
    void bringToFront() override;
    void closeWindow() override;
    void closeWindowSoon() override;
    void startSecondInstance() override;
    void dispatchPending() override { m_pump.dispatchPending(); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void applyDpi(int dpi);
    void layoutControls();
    void fitLabel();
    void fitGridToWindow();
    void onCommand(int id);
    bool onAccessKey(char letter);
    void showCursor();
    HWND control(window::Control control) const;

    platform::SystemServices& m_services;
    MainWindowOptions m_options;
    HWND m_window = nullptr;
    // Made before the controls, which it tells nothing until showDesignedForm(); gone after the window.
    window::MainWindowModel m_model;
    MainMenu m_menu;
    std::unique_ptr<ResultListView> m_grid;
    Win32MessagePump m_pump;
    DpiScale m_scale;
    UniqueFont m_controlFont; // the label, the path field and the buttons
    UniqueFont m_gridFont;
    bool m_cursorBusy = false; // the hourglass as last shown
    HWND m_focus = nullptr;    // the control that had the focus when the window was last deactivated
    bool m_destroying = false; // the destructor destroys the window: no WM_QUIT follows
    // The default printer, made at the first print and kept from report to report.
    std::unique_ptr<win32output::GdiPrinterCanvas> m_printer;
};

} // namespace tambrix::shell::win32
