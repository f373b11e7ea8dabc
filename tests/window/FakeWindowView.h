#pragma once

#include "window/MainWindowModel.h"
#include "window/WindowView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::testing {

// A main window without a toolkit: it shows each state it is told by keeping it, answers the dialogs as
// told, and notes what it was asked in `calls` (states and grid refreshes apart, which come often). Its
// close asks the model it is given, as a window's close does.
class FakeWindowView final : public window::WindowView {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
        window::WindowState shown; // the state the window showed while the message did
    };

    window::WindowState shown;
    int states = 0;
    int gridRefreshes = 0;
    std::vector<std::string> calls;
    std::string path;
    std::vector<std::string> recent; // as setRecentPrograms gave them
    window::WindowPlacement placed;  // as placeWindow gave it; placement() reads it back
    window::Desktop screens{96, {{0, 0, 1024, 768}}};

    std::vector<Message> messages;
    std::function<void(const Message&)> onMessage;
    bool promptAnswer = true;
    std::optional<std::string> browseAnswer;
    std::vector<window::ReportRequest> reports;
    std::function<void()> onPrint; // runs inside printReport, so it may throw
    std::string clipboard;
    std::function<void()> onDispatch;
    std::function<void(const std::string&)> onStandardError; // each line; none: the line is dropped
    window::MainWindowModel* model = nullptr;                // asked by closeWindow()
    bool closed = false;                                     // a close that the model allowed

    void stateChanged(const window::WindowState& state) override {
        shown = state;
        ++states;
    }
    void gridChanged() override { ++gridRefreshes; }
    std::string pathText() override { return path; }
    void setPathText(const std::string& text) override {
        path = text;
        calls.push_back("path " + text);
    }
    void setRecentPrograms(const std::vector<std::string>& programs) override { recent = programs; }
    void placeWindow(const window::WindowPlacement& placement) override {
        placed = placement;
        const window::WindowFrame& f = placement.frame;
        calls.push_back("place " + std::to_string(f.left) + "," + std::to_string(f.top) + " " +
                        std::to_string(f.width) + "x" + std::to_string(f.height) + " row " +
                        std::to_string(placement.rowHeight));
    }
    window::WindowPlacement placement() override { return placed; }
    window::Desktop desktop() override { return screens; }

    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        messages.push_back({text, caption, icon, shown});
        calls.push_back("message " + caption);
        if (onMessage)
            onMessage(messages.back());
    }
    bool askOkCancel(const std::string& caption, const std::string& text) override {
        messages.push_back({text, caption, MessageIcon::Information, shown});
        calls.push_back("ask " + caption);
        return promptAnswer;
    }
    std::optional<std::string> browseForProgram(const std::string& fieldPath) override {
        calls.push_back("browse " + fieldPath);
        return browseAnswer;
    }
    void showAbout(Language language) override {
        calls.push_back(std::string("about ") + (language == Language::German ? "de" : "en") +
                        (shown.busy ? " busy" : ""));
    }
    void printReport(const window::ReportRequest& request) override {
        reports.push_back(request);
        calls.push_back(std::string("print") + (shown.busy ? " busy" : ""));
        if (onPrint)
            onPrint();
    }
    void setClipboardText(const std::string& text) override {
        clipboard = text;
        calls.push_back("clipboard");
    }
    void bringToFront() override { calls.push_back("front"); }
    void closeWindow() override {
        calls.push_back("close");
        closed = model && model->closeRequested();
    }
    void closeWindowSoon() override { calls.push_back("close soon"); }
    void startSecondInstance() override { calls.push_back("second instance"); }
    void openFolder(const std::string& folder) override { calls.push_back("open " + folder); }
    void writeStandardError(const std::string& line) override {
        if (onStandardError)
            onStandardError(line);
    }
    void dispatchPending() override {
        if (onDispatch)
            onDispatch();
    }
};

} // namespace tambrix::testing
