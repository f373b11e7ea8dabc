#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tambrix::testing {

struct CommandResult {
    int status = -1; // the exit status, -1 when the command did not end normally
    std::string out; // standard output
};

// Runs a shell command and collects its standard output.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, got);
    const int raw = ::pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// The text of the PDF's pages (pdftotext, in reading order), `first` to `last` (0: to the end).
inline std::string PdfText(const std::string& file, int first = 1, int last = 0) {
    std::string command = "pdftotext -f " + std::to_string(first);
    if (last > 0)
        command += " -l " + std::to_string(last);
    return RunCommand(command + " '" + file + "' - 2>/dev/null").out;
}

// A line of pdfinfo's output, such as "Pages" or "Page size", without its label.
inline std::string PdfInfo(const std::string& file, const std::string& label) {
    const std::string info = RunCommand("pdfinfo '" + file + "' 2>/dev/null").out;
    const std::size_t at = info.find(label + ":");
    if (at == std::string::npos)
        return {};
    std::size_t start = info.find_first_not_of(' ', at + label.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

} // namespace tambrix::testing
