#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"
#include "output/ReportCanvas.h"
#include "platform/SystemServices.h"

#include <string>

class QWidget;

namespace tambrix::shell {

// What the Print button and the File menu's print item ask for: the grid printed as the report, in the
// language, with the path field's text (UTF-8) in its title. The caller shows the hourglass around it;
// run-time errors leave it to the caller's handler edge.
struct PrintRequest {
    Language language = Language::English;
    const ResultGrid* grid = nullptr;
    TextEncoding encoding = TextEncoding::Utf8;
    std::string programPath;
    QWidget* window = nullptr; // owner of any message the report shows
    std::string applicationTitle;
    platform::SystemServices* services = nullptr; // the international settings and today's date
    ReportCanvas* printer = nullptr;              // the default printer, kept from report to report
};

void PrintReport(const PrintRequest& request);

} // namespace tambrix::shell
