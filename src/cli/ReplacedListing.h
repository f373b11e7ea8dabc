#pragma once

#include "cli/CommandLine.h"
#include "platform/ThisMachine.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tambrix::cli {

// The processes on replaced files as --replaced prints them, in UTF-8 with line feeds: aligned columns
// under a header ("PID", "Program", "File", "Gone since": ISO 8601 local time, or "?" where it is not
// known), as tab-separated lines of the same fields for --format tsv, or as a JSON array of objects
// ("pid", "program", "file", "goneSince": a text or null) for --format json. Texts in the columns are shown
// as TerminalText escapes them; tsv and JSON keep them.
std::string ReplacedText(const std::vector<platform::ReplacedFileUse>& uses, OutputFormat format);

// --replaced: lists every process that maps a deleted or replaced file. Returns 1 when there is any, 0
// when there is none, 2 when the list could not be written (the reason on `err`).
int RunReplacedListing(const CommandLine& line, std::ostream& out, std::ostream& err);

} // namespace tambrix::cli
