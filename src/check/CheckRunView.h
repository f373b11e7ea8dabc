#pragma once

#include "base/Language.h"
#include "platform/SystemServices.h"

#include <string>

namespace tambrix {

// The icon of a message box: stop (0x10) or information (0x40).
enum class MessageIcon { Stop = 0x10, Information = 0x40 };

// What a check run needs from the window it runs in: the path field, the switch and the language it
// reads, the controls it relabels, enables and disables, the cursor, the message boxes, and message
// dispatching (dispatchPending, from MessagePump), during which a nested cancel click may arrive.
// All texts are UTF-8.
class CheckRunView : public platform::MessagePump {
public:
    // The path field's text at this moment.
    virtual std::string programPath() = 0;
    // True while the extended library search is switched on.
    virtual bool extendedSearch() = 0;
    // The current language.
    virtual Language language() = 0;

    virtual std::string startButtonCaption() = 0;
    virtual void setStartButtonCaption(const std::string& caption) = 0;
    virtual void setFileMenuEnabled(bool enabled) = 0;
    virtual void setBrowseEnabled(bool enabled) = 0;
    virtual void setPrintEnabled(bool enabled) = 0;
    virtual void setCopyEnabled(bool enabled) = 0;
    virtual void setMainWindowEnabled(bool enabled) = 0;
    virtual void focusMainWindow() = 0;
    virtual void setHourglass(bool busy) = 0;

    // A modal message with an OK button; the main window is disabled while it shows.
    virtual void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // The extended-search prompt (OK the default, Cancel): true for OK.
    virtual bool askExtendedSearch(const std::string& caption, const std::string& text) = 0;
};

} // namespace tambrix
