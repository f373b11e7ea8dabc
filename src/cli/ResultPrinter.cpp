/*
 * Prints a finished result as TSV, a table or JSON, or compares it with a saved result and prints
 * the differences instead. The constructor loads the saved result, so callers test ready() before
 * they start any work. print() wraps printResult() and checks the stream, which keeps the status
 * of the result apart from a failure to write it. JSON output and comparisons with a saved result
 * that has facts share one document, built by documentOf(), so both see the same values.
 */
#include "cli/ResultPrinter.h"

#include "base/TextEncoding.h"
#include "compare/ResultComparison.h"
#include "output/TableText.h"
#include "output/TsvText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

namespace {

// The result as a saved JSON result of it reads back: whole texts and the facts.
SavedResult savedResultOf(const ResultDocument& document) {
    // Goes straight from the document to the saved form, without writing JSON and parsing it
    // again. A field that a comparison should see has to be copied here too.
    SavedResult result;
    result.wholeTexts = true;
    result.host = document.host;
    for (const ModuleDocument& module : document.modules) {
        SavedModule saved;
        saved[ResultColumn::Name] = module.name;
        saved[ResultColumn::ProductName] = module.productName;
        saved[ResultColumn::Path] = module.path;
        saved[ResultColumn::FileVersion] = module.fileVersion;
        saved[ResultColumn::FileSize] = std::to_string(module.fileSize);
        saved[ResultColumn::FileDate] = module.fileDate;
        saved[ResultColumn::FileTime] = module.fileTime;
        saved[ResultColumn::Check] = module.check;
        saved.facts = SavedModule::Facts{module.productVersion, module.modified, module.sha256,
                                         module.differsFromPackage};
        result.modules.push_back(std::move(saved));
    }
    return result;
}

// One module without facts is enough to make the comparison fall back to the grid's texts. A saved
// result with no modules counts as having facts, since all_of is true for an empty range.
bool hasFacts(const SavedResult& result) {
    return std::all_of(result.modules.begin(), result.modules.end(),
                       [](const SavedModule& module) { return module.facts.has_value(); });
}

} // namespace

// An unreadable saved result does not throw out of here: the reason goes to `err` and m_ready
// turns false, on which the callers return 2 before anything is started or surveyed.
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

// The value is the status from printResult(): 0, or 1 when a comparison found differences.
// NotWritten is kept apart from that 1 because the caller chooses the status for it, and a check
// first looks whether an interrupt arrived.
Expected<int, ResultPrinter::NotWritten> ResultPrinter::print(const FinishedResult& result,
                                                              std::ostream& out) {
    // A result that does not reach its reader (a full disk, a closed pipe) is a failure, not a success.
    errno = 0;
    const int status = printResult(result, out);
    out.flush();
    if (!out) {
        // Copied before anything is written to m_err, since that output may itself change errno.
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

// A check fills in the program, its arguments and how the wait ended, and leaves the processes
// empty; a listing of running processes does the reverse.
ResultDocument ResultPrinter::documentOf(const FinishedResult& result) const {
    ResultDocument document =
        MakeResultDocument(result.survey, result.grid, result.language, PackagesOf(result.survey.services()));
    document.program = result.program;
    document.arguments = result.arguments;
    document.processes = result.processes;
    document.settledBy = result.settledBy;
    document.caveats = result.caveats;
    return document;
}

// Writes each note to m_err as it is found and also returns them, because the table repeats them
// below its rows. The texts are already escaped for a terminal, so they can be printed as they
// stand.
std::vector<std::string> ResultPrinter::noteChangedFiles(const FinishedResult& result) {
    std::vector<std::string> notes;
    platform::SystemServices& services = result.survey.services();
    const TextEncoding encoding = services.textEncoding();
    for (const ModuleRecord& record : result.survey.resultList().records())
        if (services.differsFromPackage(record.Path)) {
            // The owner is looked up separately and may be absent; the file is then still noted,
            // with "?" for the package.
            const auto owner = services.packageOf(record.Path);
            notes.push_back(TerminalText(ToUtf8(record.Path, encoding)) + " differs from what package " +
                            (owner ? TerminalText(owner->name) : std::string("?")) + " installed");
            m_err << "tambrix: " << notes.back() << '\n';
        }
    return notes;
}

int ResultPrinter::printResult(const FinishedResult& result, std::ostream& out) {
    const TextEncoding encoding = result.survey.services().textEncoding();
    // Done before the branch below, so the notes reach standard error in every format and also
    // when comparing.
    const std::vector<std::string> changedFiles = noteChangedFiles(result);
    if (m_saved) {
        // A saved JSON result has facts, and so is compared with the facts of this one.
        const SavedResult now =
            hasFacts(*m_saved) ? savedResultOf(documentOf(result)) : ResultOfGrid(result.grid, encoding);
        // The saved result is the left side and the current one the right; LeftOutText below takes
        // them in the same order.
        const Comparison comparison = CompareSavedResults(*m_saved, now);
        if (const std::string leftOut =
                LeftOutText(comparison, *m_saved, now, *m_line.compareWith, "this result");
            !leftOut.empty())
            m_err << "tambrix: " << leftOut << '\n';
        ComparisonLines lines;
        lines.changesOnly = m_line.changesOnly;
        out << ComparisonText(comparison.modules, lines) << std::flush;
        return ResultsAreSame(comparison.modules) ? 0 : 1;
    }
    switch (m_line.format) {
    case OutputFormat::Tsv: {
        // Counts the texts that TsvText had to alter; the warning goes to m_err, so `out` holds
        // nothing but the table's lines.
        int changed = 0;
        out << ToUtf8(TsvText(result.grid, &changed), encoding) << std::flush;
        if (changed > 0)
            m_err << "tambrix: " << changed
                  << " texts held a tab or a line break, written as a space (--format json keeps them)\n";
        break;
    }
    case OutputFormat::Table:
        out << TableText(result.grid, encoding);
        // Below the table, as standard error says it: a table is read by eye.
        if (!changedFiles.empty()) {
            out << '\n';
            for (const std::string& note : changedFiles)
                out << "Modified: " << note << '\n';
        }
        out << std::flush;
        break;
    case OutputFormat::Json:
        out << ResultJson(documentOf(result)) << std::flush;
        break;
    }
    return 0;
}

// The returned function keeps a reference to `services` and must not outlive it. Where the machine
// has no packages the lookup itself is empty, which differs from a lookup that finds no owner for
// one path and returns nullopt.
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
