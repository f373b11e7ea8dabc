/*
 * Takes the place of the main window for code that loads settings into it or reads them back. A
 * setter keeps its value in a public field and adds a line to `log`; a getter returns the field,
 * so a test can preset what the window reports and compare the order of the calls.
 */
#pragma once

#include "base/RunTimeError.h"
#include "window/StartupWindow.h"

#include <array>
#include <string>
#include <vector>

namespace tambrix::testing {

// A main window that starts with the designed values of its form and notes every call in `log`.
// start() runs the settings part of its creation handler and notes an error as the window shows it.
class FakeStartupWindow : public window::StartupWindow {
public:
    std::vector<std::string> log;
    std::string path;
    int languageValue = 0;
    std::string title = "Tambrix V2.2";
    bool extended = false;
    window::WindowFrame frame{190, 214, 649, 539};
    std::array<int, 8> widths{78, 120, 87, 81, 64, 60, 48, 52};
    int rowHeight = 15;
    int dpi = 96;
    bool captionsApplied = false;

    // The line names the title held at that moment, so it shows whether the error came before or
    // after setApplicationTitle.
    void noteError(const RunTimeError& error) {
        log.push_back("error \"" + StandardErrorText(error) + "\" under " + title);
    }

    void setProgramPath(const std::string& text) override {
        path = text;
        log.push_back("path " + text);
    }
    std::string programPath() const override { return path; }
    void setLanguage(app::LanguageSetting language) override {
        languageValue = language.value();
        log.push_back("language " + std::to_string(languageValue));
    }
    // Built anew from the kept number, which a test may also set directly.
    app::LanguageSetting language() const override { return app::LanguageSetting(languageValue); }
    void setApplicationTitle(const std::string& text) override {
        title = text;
        log.push_back("title " + text);
    }
    void setExtendedSearch(bool on) override {
        extended = on;
        log.push_back(on ? "extended on" : "extended off");
    }
    bool extendedSearch() const override { return extended; }
    void setFrameEdge(window::FrameEdge edge, int value) override {
        static const char* const names[] = {"height", "width", "top", "left"};
        // Both tables are indexed by the value of the edge, so their order must follow that of
        // FrameEdge: 0 is the height, 3 the left edge.
        int* const edges[] = {&frame.height, &frame.width, &frame.top, &frame.left};
        *edges[static_cast<int>(edge)] = value;
        log.push_back(std::string(names[static_cast<int>(edge)]) + " " + std::to_string(value));
    }
    window::WindowFrame normalFrame() const override { return frame; }
    void setColumnWidth(int column, int width) override {
        // A column outside 0 to 7 throws std::out_of_range here, before anything is logged.
        widths.at(column) = width;
        log.push_back("column " + std::to_string(column) + " " + std::to_string(width));
    }
    int columnWidth(int column) const override { return widths.at(column); }
    void setDefaultRowHeight(int height) override {
        rowHeight = height;
        log.push_back("row height " + std::to_string(height));
    }
    int logicalDpiY() const override { return dpi; }
    void applyLanguage() override {
        captionsApplied = true;
        log.push_back("apply language");
    }
};

} // namespace tambrix::testing
