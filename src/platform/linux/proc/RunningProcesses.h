#pragma once

#include <exception>
#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

// A running process that was asked for and cannot be surveyed; the text says which and why.
class ProcessError : public std::exception {
public:
    explicit ProcessError(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A process to survey: its id and its executable's path (empty when the link cannot be read).
struct RunningProcess {
    int pid = 0;
    std::string executable;
};

// The processes that a list of "--pid" arguments names, under a /proc root: a decimal number is that
// process, any other text every process whose executable's file name is that text. Each process appears
// once, by ascending pid. Throws ProcessError for a process id that does not exist or whose maps cannot be
// read, and for a name that no readable process runs.
std::vector<RunningProcess> SelectProcesses(const std::string& procRoot,
                                            const std::vector<std::string>& wanted);

} // namespace tambrix::platform::linuxos
