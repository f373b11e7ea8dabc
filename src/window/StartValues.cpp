/*
 * Moves the window's start values between a plain StartValues object and the settings file.
 * StartValuesWindow lets ReadStartSettings and WriteCloseSettings work on that object as if it
 * were a window, so neither needs a real one. At start-up DesignedStartValues() fills the object,
 * LoadStartValues() overwrites it with what the settings give, and KeepOnAScreen() corrects the
 * position; SaveEndValues() goes the other way at close.
 */
#include "window/StartValues.h"

#include "app/SettingsFile.h"
#include "platform/SystemServices.h"
#include "platform/ThisMachine.h"
#include "window/ScreenPlacement.h"
#include "window/StartupShutdown.h"

#include <memory>

namespace tambrix::window {

StartValues DesignedStartValues() {
    StartValues values;
    values.applicationTitle = std::string(TitleAtEntry);
    values.left = 190;
    values.top = 214;
    values.width = 649;
    values.height = 539;
    for (const ResultColumnFacts& column : ResultColumns)
        values.columnWidths[static_cast<std::size_t>(ColumnIndex(column.column))] = column.designedWidth;
    values.rowHeight = 15;
    return values;
}

namespace {

// The start values as the window that start-up's reading and the close handler's writing see.
class StartValuesWindow final : public StartupWindow {
public:
    // Refers to the caller's object and does not copy it. Each setter changes that object at once,
    // so values read before an error stay with the caller, and the object must outlive this
    // window.
    StartValuesWindow(StartValues& values, int logicalDpiY) : m_values(values), m_dpi(logicalDpiY) {}

    void setProgramPath(const std::string& path) override { m_values.programPath = path; }
    std::string programPath() const override { return m_values.programPath; }
    void setLanguage(app::LanguageSetting language) override { m_values.language = language; }
    app::LanguageSetting language() const override { return m_values.language; }
    void setApplicationTitle(const std::string& title) override { m_values.applicationTitle = title; }
    void setExtendedSearch(bool on) override { m_values.extendedSearch = on; }
    bool extendedSearch() const override { return m_values.extendedSearch; }
    void setEndProgram(bool on) override { m_values.endProgram = on; }
    bool endProgram() const override { return m_values.endProgram; }
    void setRecentPrograms(const std::vector<std::string>& programs) override {
        m_values.recentPrograms = programs;
    }
    std::vector<std::string> recentPrograms() const override { return m_values.recentPrograms; }
    void setFrameEdge(FrameEdge edge, int value) override {
        switch (edge) {
        case FrameEdge::Height:
            m_values.height = value;
            break;
        case FrameEdge::Width:
            m_values.width = value;
            break;
        case FrameEdge::Top:
            m_values.top = value;
            break;
        case FrameEdge::Left:
            m_values.left = value;
            break;
        }
    }
    WindowFrame normalFrame() const override {
        return {m_values.left, m_values.top, m_values.width, m_values.height};
    }
    // A column beyond the widths held makes at() throw std::out_of_range instead of writing
    // outside them.
    void setColumnWidth(int column, int width) override { m_values.columnWidths.at(column) = width; }
    int columnWidth(int column) const override { return m_values.columnWidths.at(column); }
    void setDefaultRowHeight(int height) override { m_values.rowHeight = height; }
    int logicalDpiY() const override { return m_dpi; }
    // The window applies the language itself once the values are in place (StartValues::applyLanguage).
    void applyLanguage() override { m_values.applyLanguage = true; }

private:
    StartValues& m_values;
    int m_dpi;
};

} // namespace

void LoadStartValues(StartValues& values, platform::SystemServices& services, int logicalDpiY) {
    // The store is declared before the settings file that is built on it, and is therefore
    // destroyed after it.
    const std::unique_ptr<platform::ProfileStore> store = platform::MakeProfileStore();
    app::SettingsFile settings(*store, services.profileDirectory());
    StartValuesWindow window(values, logicalDpiY);
    ReadStartSettings(window, settings);
}

void KeepOnAScreen(StartValues& values, const std::vector<WindowFrame>& screens) {
    // With no screens the position stays as it is; front() below needs at least one.
    if (screens.empty())
        return;
    // The first screen is taken as the primary one, so the caller must list it first. Only the
    // position is copied back, since the size returns unchanged.
    const WindowFrame placed =
        PlacedOnAScreen({values.left, values.top, values.width, values.height}, screens, screens.front());
    values.left = placed.left;
    values.top = placed.top;
}

void SaveEndValues(const StartValues& values, platform::SystemServices& services) {
    const std::unique_ptr<platform::ProfileStore> store = platform::MakeProfileStore();
    app::SettingsFile settings(*store, services.profileDirectory());
    // The adapter needs an object it may change, so the const values are copied. Its DPI is 0
    // here, and closing code that came to read logicalDpiY() would get that 0.
    StartValues held = values;
    WriteCloseSettings(StartValuesWindow(held, 0), settings);
}

} // namespace tambrix::window
