#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::cli {

// One of the standard options that the Qt toolkit takes out of every Qt program's arguments when its
// application object starts (QApplication, QGuiApplication and the X11 platform), and with which a user
// sets the window's style, style sheet, platform, display or geometry: `words` is the option and its value,
// as given ({"-style", "fusion"}, {"-style=fusion"}, {"--reverse"}).
struct QtWindowOption {
    std::string name; // without its dashes and value: "style"
    std::vector<std::string> words;
};

// The Qt option at `words[at]`, spelt as Qt takes it: one dash or two ("-style", "--style"); an option
// with a value takes the next word as it ("-style fusion", also when that word begins with a dash), and
// -style, -stylesheet and -qmljsdebugger also take it after "=" ("-style=fusion"). nullopt when the word is
// none of them, and always in a build without Qt, whose window (if any) is no Qt window. Throws
// CommandLineError for an option with a value at the end of `words`, which Qt would leave for the program
// instead.
std::optional<QtWindowOption> QtWindowOptionAt(const std::vector<std::string>& words, std::size_t at);

// True when one of `options` picks Qt's platform or the X display (-platform, -display): Qt then decides
// where the window opens, also without DISPLAY or WAYLAND_DISPLAY.
bool ChoosesTheDisplay(const std::vector<QtWindowOption>& options);

} // namespace tambrix::cli
