/*
 * Reads the start-up language and labels the header row in it, or reports the failure and leaves
 * the row alone.
 */
#include "cli/HeaderRow.h"

#include "app/LanguageSetting.h"
#include "app/StartupLanguage.h"
#include "base/RunTimeError.h"
#include "base/TextEncoding.h"
#include "check/FillResultGrid.h"

#include <ostream>

namespace tambrix::cli {

Language LabelHeaderRow(ResultGrid& grid, platform::SystemServices& services, std::ostream& err) {
    // Set before the try so that the failure path has a language to return.
    Language language = app::LanguageSetting().language();
    try {
        language = app::StartupLanguage(services.profileDirectory());
    } catch (const RunTimeError& error) {
        err << TerminalText(StandardErrorText(error)) << '\n';
        return language;
    }
    SetColumnHeaders(grid, language, services.textEncoding());
    return language;
}

} // namespace tambrix::cli
