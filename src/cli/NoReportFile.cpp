#include "cli/ReportFile.h"

#include <ostream>

// A build without Qt draws no report: the command line does not offer --report, so these are never asked
// to write one, and refuse if they are.
namespace tambrix::cli {

bool ReportFilesWritten() {
    return false;
}

bool ReportCanGo(const std::string&, std::ostream& err) {
    err << "tambrix: this build writes no report\n";
    return false;
}

bool WriteReport(const std::string&, const ResultGrid&, const std::string&, Language,
                 platform::SystemServices&, std::ostream& err) {
    err << "tambrix: this build writes no report\n";
    return false;
}

} // namespace tambrix::cli
