#pragma once

#include <string>

namespace tambrix::window {

// The application's standard error message, which every run-time error that reaches the window's handler
// edge shows with the stop icon and an OK button: the error's text and a full stop, under the application
// title.
struct StandardError {
    std::string text;
    std::string caption;
};

// The message for `errorText` under `applicationTitle`: the title cut to its first 63 characters (as UTF-16
// counts them, so a character beyond the Basic Multilingual Plane counts twice; one that would not fit
// whole is left out). Texts are UTF-8.
StandardError StandardErrorFor(const std::string& applicationTitle, const std::string& errorText);

} // namespace tambrix::window
