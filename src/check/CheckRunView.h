#pragma once

#include "base/Language.h"
#include "platform/SystemServices.h"

#include <string>
#include <vector>

namespace tambrix {

// The icon of a message box: stop (0x10) or information (0x40).
enum class MessageIcon { Stop = 0x10, Information = 0x40 };

// Where a check run stands. The run tells its view each change; the view shows each state with its own
// controls (the window: the Start button's caption, the File menu, the browse button, the hourglass).
enum class RunState {
    Idle,                  // no check runs: a click starts one
    Starting,              // a click started one: Cancel is offered while the program's path is checked
    WaitingForRunningCopy, // a running copy of the program has to end first
    Running,               // the snapshots and the program's start
    Prompting,             // the extended-search prompt shows; the window takes no input meanwhile
    Cancelling,            // a cancel was asked for: the run goes on to its end without offering Cancel
};

// True in the states in which a click on the Start button cancels the run.
constexpr bool OffersCancel(RunState state) {
    return state == RunState::Starting || state == RunState::WaitingForRunningCopy ||
           state == RunState::Running;
}

// What a check run needs from the window it runs in: the path field, the switch and the language it
// reads, the run's state to show, the message boxes, and message dispatching (dispatchPending, from
// MessagePump), during which a nested cancel click may arrive. All texts are UTF-8.
class CheckRunView : public platform::MessagePump {
public:
    // The path field's text at this moment.
    virtual std::string programPath() = 0;
    // The arguments the program is started with after its path; none by default (the window's path field
    // holds the path only).
    virtual std::vector<std::string> programArguments() { return {}; }
    // True while the extended library search is switched on.
    virtual bool extendedSearch() = 0;
    // The current language.
    virtual Language language() = 0;

    // The run's state changed to `state`. `finishedOnce` is true once a run has reached its end, so that a
    // result can be printed and copied from then on. In Prompting the window takes no input; the other
    // controls stay as the state before it showed them. A view without controls keeps this default.
    virtual void runStateChanged(RunState /*state*/, bool /*finishedOnce*/) {}
    // Brings the window to the front once the program has been started; nothing by default.
    virtual void focusMainWindow() {}

    // A modal message with an OK button; the main window is disabled while it shows.
    virtual void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // The extended-search prompt (OK the default, Cancel): true for OK.
    virtual bool askExtendedSearch(const std::string& caption, const std::string& text) = 0;
};

} // namespace tambrix
