#pragma once

#include "base/Language.h"
#include "check/ResultGrid.h"
#include "platform/SystemServices.h"

#include <iosfwd>

namespace tambrix::cli {

// Labels the header row of `grid` in the language of the settings (in the services' profile directory)
// and returns that language. A value that fails to read is reported on `err` as the window reports it at
// start-up, and the command goes on as the window would: with the language as it stands before the
// settings are read (English messages) and the header row never labelled, so its cells stay empty.
Language LabelHeaderRow(ResultGrid& grid, platform::SystemServices& services, std::ostream& err);

} // namespace tambrix::cli
