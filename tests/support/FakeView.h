#pragma once

#include "check/CheckRunView.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrix::testing {

// A check-run view that records what the run did to it and answers the prompt as told.
class FakeView final : public CheckRunView {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };

    std::string path;
    bool extended = false;
    Language lang = Language::English;
    std::string caption = "Check &Version";
    bool fileMenu = true, browse = true, print = false, copy = false, mainWindow = true, hourglass = false;
    std::vector<Message> messages;
    std::vector<std::string> prompts;
    bool promptAnswer = true;
    int dispatches = 0;
    std::function<void(int)> onDispatch; // called with the view's dispatch count
    std::function<void()> beforeAnswer;  // called while the extended-search prompt shows

    std::string programPath() override { return path; }
    bool extendedSearch() override { return extended; }
    Language language() override { return lang; }
    std::string startButtonCaption() override { return caption; }
    void setStartButtonCaption(const std::string& text) override { caption = text; }
    void setFileMenuEnabled(bool enabled) override { fileMenu = enabled; }
    void setBrowseEnabled(bool enabled) override { browse = enabled; }
    void setPrintEnabled(bool enabled) override { print = enabled; }
    void setCopyEnabled(bool enabled) override { copy = enabled; }
    void setMainWindowEnabled(bool enabled) override { mainWindow = enabled; }
    void focusMainWindow() override {}
    void setHourglass(bool busy) override { hourglass = busy; }
    void showMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    bool askExtendedSearch(const std::string& title, const std::string&) override {
        prompts.push_back(title);
        if (beforeAnswer)
            beforeAnswer();
        return promptAnswer;
    }
    void dispatchPending() override {
        ++dispatches;
        if (onDispatch)
            onDispatch(dispatches);
    }
};

} // namespace tambrix::testing
