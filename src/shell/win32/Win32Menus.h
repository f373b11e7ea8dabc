#pragma once

#include "window/WindowState.h"

#include <windows.h>

namespace tambrix::shell::win32 {

// The main window's menu bar, built from the form's design: the File and Option menus with their items
// (each with the identifier IdOf of its Control) and the Info command on the bar itself. It shows a
// WindowState's captions, enabled states and the extended search's check mark. The window that the bar is
// given to (SetMenu) destroys it with itself; a bar given to none is destroyed here.
class MainMenu {
public:
    MainMenu();
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // Gives the bar to `window`, which owns it from now on.
    void attachTo(HWND window);
    HMENU bar() const { return m_bar; }
    // The menu of a bar entry that opens one (FileMenu, OptionMenu).
    HMENU popupOf(window::Control menu) const;

    // Sets every entry from `state`, and redraws the bar when one of its own entries changed.
    void show(const window::WindowState& state);

private:
    HMENU m_bar;
    HMENU m_file;
    HMENU m_option;
    HWND m_window = nullptr;
};

} // namespace tambrix::shell::win32
