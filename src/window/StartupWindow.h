#pragma once

#include "app/LanguageSetting.h"

#include <string>
#include <vector>

namespace tambrix::window {

// The outer frame of a window: the top-left corner of its frame and its outer size, in pixels.
struct WindowFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowFrame&) const = default;
};

// One of the four numbers of a window's frame, set one at a time by start-up.
enum class FrameEdge { Height, Width, Top, Left };

// What start-up's reading of the settings and the close handler's writing do to the main window: the
// values they set and read back. The Qt window's start values implement it; tests use a fake. Texts are
// UTF-8.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;

    // The path field (Text1).
    virtual void setProgramPath(const std::string& path) = 0;
    virtual std::string programPath() const = 0;

    // The global language value: 1 German, 2 English, 0 until start-up sets it; any value is kept as given.
    virtual void setLanguage(app::LanguageSetting language) = 0;
    virtual app::LanguageSetting language() const = 0;

    // The application's title, under which the standard error message shows.
    virtual void setApplicationTitle(const std::string& title) = 0;

    // The check mark of the menu item WaitForAnswer (the extended library search).
    virtual void setExtendedSearch(bool on) = 0;
    virtual bool extendedSearch() const = 0;
    // The check mark of the menu item EndProgram (the checked program ended after the check); a window
    // without it keeps it off.
    virtual void setEndProgram(bool) {}
    virtual bool endProgram() const { return false; }
    // The programs checked last, newest first ([Recent]); a window without them keeps none.
    virtual void setRecentPrograms(const std::vector<std::string>&) {}
    virtual std::vector<std::string> recentPrograms() const { return {}; }

    // Sets one number of the window's frame (outer height or width, or a coordinate of its top-left
    // corner); the others stay.
    virtual void setFrameEdge(FrameEdge edge, int value) = 0;
    // The frame of the window in its normal state: when it is minimised or maximised, the frame it gets
    // back when it is restored.
    virtual WindowFrame normalFrame() const = 0;

    // The grid's column widths (columns 0 to 7) and its default row height.
    virtual void setColumnWidth(int column, int width) = 0;
    virtual int columnWidth(int column) const = 0;
    virtual void setDefaultRowHeight(int height) = 0;
    // The screen's logical pixels per inch, vertically.
    virtual int logicalDpiY() const = 0;

    // Rewrites the captions for the language (ApplyLanguage).
    virtual void applyLanguage() = 0;
};

} // namespace tambrix::window
