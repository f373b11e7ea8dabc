#include "cli/EndOfCheck.h"

#include "base/TextEncoding.h"
#include "cli/UnexpectedFailure.h"

#include <exception>
#include <ostream>

namespace tambrix::cli {

EndOfCheck::~EndOfCheck() {
    if (m_finished)
        return;
    // An exception is on its way out and no other may leave here: what stops the end of the check is said,
    // as the command says every unexpected failure.
    try {
        leaveOrEndProgram();
    } catch (const std::exception& error) {
        m_err << UnexpectedFailureText(error) << '\n';
    }
}

void EndOfCheck::finish() {
    m_finished = true;
    leaveOrEndProgram();
}

void EndOfCheck::leaveOrEndProgram() {
    if (m_line.endProgram)
        m_services.endStartedProgram();
    if (const platform::StartedProcess started = m_services.startedProcess(); started.running)
        m_err << "tambrix: left " << TerminalText(m_line.programPath) << " running as process " << started.pid
              << '\n';
    for (const platform::RunningProcess& process : m_services.otherRunningProgramProcesses())
        m_err << "tambrix: left "
              << (process.executable.empty() ? std::string("a process") : TerminalText(process.executable))
              << " (started by the program) running as process " << process.pid << '\n';
}

} // namespace tambrix::cli
