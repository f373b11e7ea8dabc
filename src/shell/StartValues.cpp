#include "shell/StartValues.h"

#include "app/StartupLanguage.h"
#include "survey/platform/SystemServices.h"

namespace tambrix::shell {

StartValues DesignedStartValues() {
    StartValues values;
    values.applicationTitle = "Tambrix V2.2";
    values.left = 190;
    values.top = 214;
    values.width = 649;
    values.height = 539;
    values.columnWidths = {78, 120, 87, 81, 64, 60, 48, 52};
    values.rowHeight = 15;
    return values;
}

void LoadStartValues(StartValues& values, platform::SystemServices& services, int logicalDpiY) {
    values.language = app::StartupLanguage(services.profileDirectory());
    values.applicationTitle = "Tambrix V2.3";
    values.rowHeight = logicalDpiY / 6;
}

void FinishStartUp(const StartValues&, platform::SystemServices&) {}

void SaveEndValues(const StartValues&, platform::SystemServices&) {}

} // namespace tambrix::shell
