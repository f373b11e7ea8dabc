/*
 * Reads all the results before comparing, so that an unreadable file ends the command with no
 * lines on out. The first result is the base; each later one is compared with it and its lines are
 * gathered in one text, written once at the end.
 */
#include "cli/CompareCommand.h"

#include "base/TextEncoding.h"
#include "compare/ResultComparison.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

namespace {

std::string shownName(const std::string& file) {
    return file == "-" ? std::string("standard input") : file;
}

} // namespace

int RunCompare(const CommandLine& line, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files{line.compareOld, line.compareNew};
    files.insert(files.end(), line.compareMore.begin(), line.compareMore.end());
    std::vector<SavedResult> results;
    try {
        for (const std::string& file : files)
            results.push_back(ReadSavedResult(file));
    } catch (const SavedResultError& error) {
        err << "tambrix: " << TerminalText(error.what()) << '\n';
        return 2;
    }
    // Many results, or two with --changes-only: only the differences, each line named by its result.
    const bool named = files.size() > 2 || line.changesOnly;
    // Comparing with the first is enough: if none differs from it, all are equal. Otherwise a
    // prefix reads like "new.tsv (alpha): ".
    const bool hostsDiffer = std::any_of(results.begin(), results.end(), [&results](const SavedResult& r) {
        return r.host != results[0].host;
    });
    std::string text;
    bool same = true;
    for (std::size_t i = 1; i < results.size(); ++i) {
        const Comparison comparison = CompareSavedResults(results[0], results[i]);
        if (const std::string leftOut =
                LeftOutText(comparison, results[0], results[i], shownName(files[0]), shownName(files[i]));
            !leftOut.empty())
            err << "tambrix: " << leftOut << '\n';
        ComparisonLines lines;
        if (named) {
            lines.changesOnly = true;
            lines.prefix = shownName(files[i]);
            if (hostsDiffer && results[i].host)
                lines.prefix += " (" + *results[i].host + ")";
            lines.prefix += ": ";
        }
        text += ComparisonText(comparison.modules, lines);
        // Once false, same stays false; later pairs are still compared and their lines added.
        same = same && ResultsAreSame(comparison.modules);
    }
    // Lines that do not reach their reader (a full disk; a closed pipe where SIGPIPE is ignored) are
    // trouble, not an answer.
    errno = 0;
    // Without the flush, a failed write could go unnoticed until after the status is chosen.
    out << text << std::flush;
    if (!out) {
        // Copied before err is written to, which could change errno; if it is still 0, the message
        // gives no reason.
        const int cause = errno;
        err << "tambrix: the result could not be written" << (cause != 0 ? ": " : "")
            << (cause != 0 ? std::strerror(cause) : "") << '\n';
        return 2;
    }
    return same ? 0 : 1;
}

} // namespace tambrix::cli
