#pragma once

#include "check/CheckRunView.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrix::testing {

// A check-run view that records what the run told it and answers the prompt as told.
class FakeView final : public CheckRunView {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };

    std::string path;
    std::vector<std::string> arguments;
    bool extended = false;
    Language lang = Language::English;
    RunState state = RunState::Idle;
    bool finishedOnce = false;
    std::vector<RunState> states; // every state the run entered, in order
    std::vector<Message> messages;
    std::vector<std::string> prompts;
    bool promptAnswer = true;
    int dispatches = 0;
    std::function<void(int)> onDispatch; // called with the view's dispatch count
    std::function<void()> beforeAnswer;  // called while the extended-search prompt shows

    std::string programPath() override { return path; }
    std::vector<std::string> programArguments() override { return arguments; }
    bool extendedSearch() override { return extended; }
    Language language() override { return lang; }
    void runStateChanged(RunState now, bool finished) override {
        state = now;
        finishedOnce = finished;
        states.push_back(now);
    }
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
