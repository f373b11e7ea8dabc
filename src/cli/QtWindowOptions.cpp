#include "cli/QtWindowOptions.h"

#include "cli/CommandLine.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tambrix::cli {

namespace {

// The options that Qt 6 documents for every Qt program, and those its X11 platform takes (display, name,
// title, visual, geometry, grabs), which Qt removes from the arguments before the program reads them.
constexpr std::string_view kWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "name",          "title",  "visual"};
constexpr std::string_view kFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};
// Those that also take their value after "=" in the same word.
constexpr std::string_view kJoined[] = {"style", "stylesheet", "qmljsdebugger"};

bool among(std::string_view name, const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

} // namespace

std::optional<QtWindowOption> QtWindowOptionAt(const std::vector<std::string>& words, std::size_t at) {
    std::string_view word = words.at(at);
    // Qt reads "--style" as "-style"; a word of dashes alone is none of its options.
    if (!word.starts_with('-') || word.size() < 2)
        return std::nullopt;
    std::string_view name = word.substr(word.starts_with("--") ? 2 : 1);
    if (name.empty() || name.starts_with('-'))
        return std::nullopt;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
        if (!among(name.substr(0, equals), kJoined))
            return std::nullopt;
        return QtWindowOption{std::string(name.substr(0, equals)), {words[at]}};
    }
    if (among(name, kFlags))
        return QtWindowOption{std::string(name), {words[at]}};
    if (!among(name, kWithValue))
        return std::nullopt;
    if (at + 1 == words.size())
        throw CommandLineError{std::string(word) + " needs a value (it is an option of Qt's for the window)"};
    return QtWindowOption{std::string(name), {words[at], words[at + 1]}};
}

bool ChoosesTheDisplay(const std::vector<QtWindowOption>& options) {
    return std::any_of(options.begin(), options.end(), [](const QtWindowOption& option) {
        return option.name == "platform" || option.name == "display";
    });
}

} // namespace tambrix::cli
