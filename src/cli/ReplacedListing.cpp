/*
 * Collects the processes that still map deleted or replaced files and prints them in the chosen
 * format. RunReplacedListing asks the platform for the uses, and ReplacedText builds the whole
 * list as one string, with a layout of its own for each format. The string is written and flushed
 * in one go, so the stream's state afterwards tells whether the list got out, and that decides the
 * exit status before the number of uses does.
 */
#include "cli/ReplacedListing.h"

#include "base/TextEncoding.h"
#include "output/IsoTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace tambrix::cli {

namespace {

// The table and the TSV text show "?" for an unknown time; the JSON branch tests goneSince itself,
// so that it gives null instead.
std::string goneText(const platform::ReplacedFileUse& use) {
    return use.goneSince ? IsoLocalTime(static_cast<std::time_t>(*use.goneSince)) : std::string("?");
}

// The width of a text as a terminal shows it: its UTF-8 characters.
std::size_t widthOf(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, two bytes
    // but a width of 1. A double-width or combining character also counts as 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string aligned(const std::vector<platform::ReplacedFileUse>& uses) {
    // The titles are the first row, so they count towards the widths, and an empty list still
    // prints them.
    std::vector<std::array<std::string, 4>> rows{{"PID", "Program", "File", "Gone since"}};
    for (const platform::ReplacedFileUse& use : uses)
        rows.push_back(
            {std::to_string(use.pid), TerminalText(use.program), TerminalText(use.file), goneText(use)});
    std::array<std::size_t, 4> widths{};
    for (const auto& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], widthOf(row[column]));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        // Two spaces part the columns. With 12345 as the longest PID the width is 5, so "PID" is
        // followed by 5 - 3 + 2 = 4 spaces. The last column gets no padding, which keeps lines
        // free of trailing blanks.
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - widthOf(row[column]) + 2, ' ');
        }
        text += line + '\n';
    }
    return text;
}

} // namespace

std::string ReplacedText(const std::vector<platform::ReplacedFileUse>& uses, OutputFormat format) {
    switch (format) {
    case OutputFormat::Table:
        return aligned(uses);
    case OutputFormat::Tsv: {
        std::string text = "PID\tProgram\tFile\tGone since\n";
        for (const platform::ReplacedFileUse& use : uses)
            text +=
                std::to_string(use.pid) + '\t' + use.program + '\t' + use.file + '\t' + goneText(use) + '\n';
        return text;
    }
    case OutputFormat::Json: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const platform::ReplacedFileUse& use : uses)
            list.push_back({{"pid", use.pid},
                            {"program", use.program},
                            {"file", use.file},
                            {"goneSince", use.goneSince ? nlohmann::ordered_json(goneText(use)) : nullptr}});
        // With the replace handler, bytes that are not valid UTF-8, which a file name may hold,
        // become U+FFFD; the default handler would throw.
        return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    }
    return {};
}

int RunReplacedListing(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const std::vector<platform::ReplacedFileUse> uses = platform::ProcessesOnReplacedFiles();
    // Cleared so that an error left by an earlier call is not reported as the reason for a failed
    // write.
    errno = 0;
    out << ReplacedText(uses, line.format) << std::flush;
    if (!out) {
        const int cause = errno;
        err << "tambrix: the result could not be written" << (cause != 0 ? ": " : "")
            << (cause != 0 ? std::strerror(cause) : "") << '\n';
        return 2;
    }
    return uses.empty() ? 0 : 1;
}

} // namespace tambrix::cli
