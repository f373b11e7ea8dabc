#pragma once

#include "base/Expected.h"
#include "cli/CommandLine.h"
#include "compare/SavedResult.h"
#include "output/ResultDocument.h"
#include "platform/SystemServices.h"

#include <iosfwd>
#include <optional>

namespace tambrix::cli {

// A finished check or process listing, ready to be printed.
struct FinishedResult {
    ModuleSurvey& survey;
    const ResultGrid& grid;
    Language language = Language::English;
    std::optional<std::string> program;   // the program checked, or
    std::vector<std::string> arguments;   // (the arguments it was started with after its path)
    std::vector<ProcessNote> processes;   // the processes listed
    std::optional<std::string> settledBy; // how the wait for the started program ended, where it had one
    std::vector<CaveatNote> caveats;      // what may leave the result incomplete
};

// Prints a result the way the command line asks: in its --format, or as its comparison with the saved
// result of --compare-with, which is read when the printer is made, before anything runs (with the facts
// of this result when the saved one has facts). A module whose file is not what its package shipped is
// said on the error stream in every form, and below the table in --format table.
class ResultPrinter {
public:
    // Reads the --compare-with file; a file that holds no result is reported on `err` (see ready()).
    ResultPrinter(const CommandLine& line, std::ostream& err);

    // False when the --compare-with file could not be read; the caller then ends with exitStatus().
    bool ready() const { return m_ready; }
    // The exit status of a run that did not finish: 2 when a comparison was asked for (it could not be
    // made), otherwise `plain`.
    int failedStatus(int plain) const { return m_line.compareWith ? 2 : plain; }

    // What print() gives when `out` could not take the result (a full disk, a closed pipe); the reason
    // has been reported on `err`, unless an interrupt (EINTR) cut the write short.
    struct NotWritten {};

    // Prints the result on `out` (warnings on `err`); returns the exit status: 0 printed or the same as
    // the saved result, 1 it differs from the saved result; or NotWritten.
    Expected<int, NotWritten> print(const FinishedResult& result, std::ostream& out);

private:
    int printResult(const FinishedResult& result, std::ostream& out);
    // The JSON document of the result.
    ResultDocument documentOf(const FinishedResult& result) const;
    // Says on the error stream each module whose file is not what its package shipped, and returns those
    // lines (without "tambrix: ") for the table.
    std::vector<std::string> noteChangedFiles(const FinishedResult& result);

    const CommandLine& m_line;
    std::ostream& m_err;
    std::optional<SavedResult> m_saved;
    bool m_ready = true;
};

// The package lookup of the back end: this machine's package database, none for a simulated machine.
PackageLookup PackagesOf(platform::SystemServices& services);

} // namespace tambrix::cli
