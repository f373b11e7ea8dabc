#pragma once

#include "base/Language.h"
#include "check/ResultGrid.h"
#include "platform/SystemServices.h"

#include <iosfwd>
#include <string>

namespace tambrix::cli {

// True where this build can write the printed report as a PDF file (a build with Qt); the command line
// offers --report only then.
bool ReportFilesWritten();

// False, with the reason on `err`, when nothing could take the report at `fileName`: it is refused before
// the check runs rather than after.
bool ReportCanGo(const std::string& fileName, std::ostream& err);

// Writes the printed report of the check as a PDF file; false, with the reason on `err`, when it is not
// written. An interrupt stops it with nothing left behind; the caller tells by InterruptArrived().
bool WriteReport(const std::string& fileName, const ResultGrid& grid, const std::string& path,
                 Language language, platform::SystemServices& services, std::ostream& err);

} // namespace tambrix::cli
