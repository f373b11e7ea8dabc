#pragma once

#include "check/CheckRunView.h"

#include <string>

class QWidget;

namespace tambrix::shell {

// The application's modal message: an OK button and the stop or information icon, owned by `owner`;
// every window of the application is blocked while it shows. Texts are UTF-8.
void ShowMessageText(QWidget* owner, const std::string& text, const std::string& caption, MessageIcon icon);

// A question with the information icon and the buttons OK (the default) and Cancel, with no owner
// window; true for OK.
bool AskOkCancel(const std::string& caption, const std::string& text);

} // namespace tambrix::shell
