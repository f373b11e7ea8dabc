#include "shell/win32/WindowApplication.h"

#include "app/ServicesFactory.h"
#include "shell/win32/Win32MainWindow.h"
#include "shell/win32/Win32MessageBoxes.h"
#include "window/StartupShutdown.h"

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <iostream>
#include <memory>

namespace tambrix::shell::win32 {

namespace {

constexpr int kExitNoWindow = 2;

// The window that the console's Ctrl+C, Ctrl+Break, its close box, a logoff or a shutdown asks to end.
std::atomic<Win32MainWindow*> g_endingWindow{nullptr};
HANDLE g_windowGone = nullptr; // set once the window's loop has ended

BOOL WINAPI onConsoleControl(DWORD event) {
    Win32MainWindow* window = g_endingWindow.load();
    if (!window)
        return FALSE;
    window->requestEnd();
    // After these the system ends the process once the handler returns: the window is given the time it
    // needs to write its settings (the system allows some five seconds).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(g_windowGone, 4500);
    return TRUE;
}

// Ends the window as File > Exit does on the console's requests to end, while it lives.
class ConsoleEndRequests {
public:
    explicit ConsoleEndRequests(Win32MainWindow& window) {
        g_windowGone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_endingWindow = &window;
        ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
    ~ConsoleEndRequests() {
        g_endingWindow = nullptr;
        ::SetEvent(g_windowGone);
        ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    }
    ConsoleEndRequests(const ConsoleEndRequests&) = delete;
    ConsoleEndRequests& operator=(const ConsoleEndRequests&) = delete;
};

} // namespace

int RunWindow(const std::optional<std::string>& worldFile, int showCommand) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    std::unique_ptr<platform::SystemServices> services;
    try {
        services = app::MakeServices(worldFile);
    } catch (const std::exception& error) {
        std::cerr << "tambrix: " << error.what() << '\n';
        ShowMessageBox(nullptr, error.what(), std::string(window::TitleAfterSettings), MessageIcon::Stop);
        return kExitNoWindow;
    }
    Win32MainWindow window(*services);
    const ConsoleEndRequests ending(window);
    window.startUp();
    window.show(showCommand);
    return window.run();
}

} // namespace tambrix::shell::win32
