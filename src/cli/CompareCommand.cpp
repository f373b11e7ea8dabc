#include "cli/CompareCommand.h"

#include "compare/ResultComparison.h"

#include <ostream>

namespace tambrix::cli {

int RunCompare(const CommandLine& line, std::ostream& out, std::ostream& err) {
    SavedResult before, after;
    try {
        before = ReadSavedResult(line.compareOld);
        after = ReadSavedResult(line.compareNew);
    } catch (const SavedResultError& error) {
        err << "tambrix: " << error.what() << '\n';
        return 2;
    }
    const auto comparison = CompareResults(before, after);
    out << ComparisonText(comparison) << std::flush;
    return ResultsAreSame(comparison) ? 0 : 1;
}

} // namespace tambrix::cli
