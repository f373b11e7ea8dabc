#include "cli/ResultPrinter.h"

#include "base/TextEncoding.h"
#include "compare/ResultComparison.h"
#include "output/TableText.h"
#include "output/TsvText.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

ResultPrinter::ResultPrinter(const CommandLine& line, std::ostream& err) : m_line(line), m_err(err) {
    if (!line.compareWith)
        return;
    try {
        m_saved = ReadSavedResult(*line.compareWith);
    } catch (const SavedResultError& error) {
        m_err << "tambrix: " << TerminalText(error.what()) << '\n';
        m_ready = false;
    }
}

Expected<int, ResultPrinter::NotWritten> ResultPrinter::print(const FinishedResult& result,
                                                              std::ostream& out) {
    // A result that does not reach its reader (a full disk, a closed pipe) is a failure, not a success.
    errno = 0;
    const int status = printResult(result, out);
    out.flush();
    if (!out) {
        const int cause = errno;
        // A write cut short by Ctrl+C is no failure of the output: the command ends as interrupted.
        if (cause == EINTR)
            return Unexpected<NotWritten>{NotWritten{}};
        m_err << "tambrix: the result could not be written" << (cause != 0 ? ": " : "")
              << (cause != 0 ? std::strerror(cause) : "") << '\n';
        return Unexpected<NotWritten>{NotWritten{}};
    }
    return status;
}

int ResultPrinter::printResult(const FinishedResult& result, std::ostream& out) {
    const TextEncoding encoding = result.survey.services().textEncoding();
    if (m_saved) {
        const auto comparison = CompareResults(*m_saved, ResultOfGrid(result.grid, encoding));
        out << ComparisonText(comparison) << std::flush;
        return ResultsAreSame(comparison) ? 0 : 1;
    }
    switch (m_line.format) {
    case OutputFormat::Tsv: {
        int changed = 0;
        out << ToUtf8(TsvText(result.grid, &changed), encoding) << std::flush;
        if (changed > 0)
            m_err << "tambrix: " << changed
                  << " texts held a tab or a line break, written as a space (--format json keeps them)\n";
        break;
    }
    case OutputFormat::Table:
        out << TableText(result.grid, encoding) << std::flush;
        break;
    case OutputFormat::Json: {
        ResultDocument document = MakeResultDocument(result.survey, result.grid, result.language,
                                                     PackagesOf(result.survey.services()));
        document.program = result.program;
        document.arguments = result.arguments;
        document.processes = result.processes;
        document.settledBy = result.settledBy;
        document.caveats = result.caveats;
        out << ResultJson(document) << std::flush;
        break;
    }
    }
    return 0;
}

PackageLookup PackagesOf(platform::SystemServices& services) {
    if (!services.hasPackages())
        return {};
    return [&services](const std::string& path) -> std::optional<PackageNote> {
        if (const auto facts = services.packageOf(path))
            return PackageNote{facts->name, facts->architecture};
        return std::nullopt;
    };
}

} // namespace tambrix::cli
