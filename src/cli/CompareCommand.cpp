#include "cli/CompareCommand.h"

#include "base/TextEncoding.h"
#include "compare/ResultComparison.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

int RunCompare(const CommandLine& line, std::ostream& out, std::ostream& err) {
    SavedResult before, after;
    try {
        before = ReadSavedResult(line.compareOld);
        after = ReadSavedResult(line.compareNew);
    } catch (const SavedResultError& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return 2;
    }
    const auto comparison = CompareResults(before, after);
    // Lines that do not reach their reader (a full disk; a closed pipe where SIGPIPE is ignored) are
    // trouble, not an answer.
    errno = 0;
    out << ComparisonText(comparison) << std::flush;
    if (!out) {
        const int cause = errno;
        err << "tambrix: the result could not be written" << (cause != 0 ? ": " : "")
            << (cause != 0 ? std::strerror(cause) : "") << '\n';
        return 2;
    }
    return ResultsAreSame(comparison) ? 0 : 1;
}

} // namespace tambrix::cli
