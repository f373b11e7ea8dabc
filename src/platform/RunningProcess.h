#pragma once

#include <exception>
#include <string>

namespace tambrix::platform {

// A running process that was asked for and cannot be surveyed; the text says which and why.
class ProcessError : public std::exception {
public:
    explicit ProcessError(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A process to survey: its id and its executable's path (empty when it cannot be read).
struct RunningProcess {
    int pid = 0;
    std::string executable;
};

} // namespace tambrix::platform
