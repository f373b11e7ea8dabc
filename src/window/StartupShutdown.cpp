#include "window/StartupShutdown.h"

#include "app/LanguageSetting.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tambrix::window {

namespace {

using namespace app::settings;

// The Window keys in the order they are read and written, with the number of the frame each one holds.
constexpr std::array<std::pair<const app::SettingKey&, FrameEdge>, 4> FrameKeys{{
    {WindowHeight, FrameEdge::Height},
    {WindowWidth, FrameEdge::Width},
    {WindowTop, FrameEdge::Top},
    {WindowLeft, FrameEdge::Left},
}};

int edgeOf(const WindowFrame& frame, FrameEdge edge) {
    switch (edge) {
    case FrameEdge::Height:
        return frame.height;
    case FrameEdge::Width:
        return frame.width;
    case FrameEdge::Top:
        return frame.top;
    case FrameEdge::Left:
        return frame.left;
    }
    return 0;
}

// A grid row as high as a sixth of an inch.
int rowHeightFor(int dpi) {
    return dpi / 6;
}

} // namespace

void ReadStartSettings(StartupWindow& window, app::SettingsFile& settings) {
    window.setProgramPath(settings.text(Programm));
    const app::LanguageSetting language(settings.number(app::settings::Language));
    window.setLanguage(language);
    window.setApplicationTitle(std::string(TitleAfterSettings));
    if (settings.isOn(WaitForAnswer))
        window.setExtendedSearch(true);
    if (settings.isOn(EndProgram))
        window.setEndProgram(true);
    std::vector<std::string> recent;
    for (const app::SettingKey& key : RecentPrograms) {
        if (std::string program = settings.text(key); !program.empty())
            recent.push_back(std::move(program));
    }
    window.setRecentPrograms(recent);
    for (const auto& [key, edge] : FrameKeys)
        window.setFrameEdge(edge, settings.number(key));
    for (std::size_t column = 0; column < ColumnWidths.size(); ++column)
        window.setColumnWidth(static_cast<int>(column), settings.number(ColumnWidths[column]));

    window.setDefaultRowHeight(rowHeightFor(window.logicalDpiY()));
    window.setLanguage(language.normalised());
    settings.write(app::settings::Language, language.normalised().value());
    settings.save();
    window.applyLanguage();
}

void WriteCloseSettings(const StartupWindow& window, app::SettingsFile& settings) {
    settings.write(Programm, window.programPath());
    const WindowFrame frame = window.normalFrame();
    settings.write(WaitForAnswer, window.extendedSearch() ? "1" : "0");
    // Written once it is on, or to turn it off: a file that never had it stays as it was.
    if (window.endProgram() || settings.isOn(EndProgram))
        settings.write(EndProgram, window.endProgram() ? "1" : "0");
    for (const auto& [key, edge] : FrameKeys)
        settings.write(key, edgeOf(frame, edge));
    for (std::size_t column = 0; column < ColumnWidths.size(); ++column)
        settings.write(ColumnWidths[column], window.columnWidth(static_cast<int>(column)));
    settings.write(app::settings::Language, window.language().value());
    // [Recent], last, only once a program has been checked, and a key left over from a longer list
    // emptied: a file without it stays as it was.
    const std::vector<std::string> recent = window.recentPrograms();
    for (std::size_t at = 0; at < RecentPrograms.size(); ++at) {
        if (at < recent.size())
            settings.write(RecentPrograms[at], recent[at]);
        else if (!settings.text(RecentPrograms[at]).empty())
            settings.write(RecentPrograms[at], "");
    }
    settings.save();
}

} // namespace tambrix::window
