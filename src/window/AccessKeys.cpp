#include "window/AccessKeys.h"

#include "base/AsciiCase.h"

#include <array>

namespace tambrix::window {

namespace {

// The controls of the main window that an Alt combination reaches, in the order in which they take it.
constexpr std::array<Control, 8> kAccessKeyOrder{
    Control::FileMenu,         Control::OptionMenu,  Control::InfoMenu,    Control::PathLabel,
    Control::SearchFileButton, Control::StartButton, Control::PrintButton, Control::InfoButton,
};

} // namespace

std::optional<char> MnemonicOf(std::string_view caption) {
    for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
        if (caption[at] != '&')
            continue;
        if (caption[at + 1] == '&') {
            ++at; // "&&" is an "&" of the text
            continue;
        }
        return UpperAscii(caption[at + 1]);
    }
    return std::nullopt;
}

std::optional<Control> AccessKeyTarget(const WindowState& state, char letter) {
    if (!state.acceptsInput)
        return std::nullopt;
    const char wanted = UpperAscii(letter);
    for (const Control control : kAccessKeyOrder) {
        const ControlState& shown = state[control];
        if (shown.enabled && MnemonicOf(shown.caption) == wanted)
            return control;
    }
    return std::nullopt;
}

} // namespace tambrix::window
