#include "cli/EndOfCheck.h"

#include "check/LeftRunning.h"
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
    for (const std::string& line : LeftRunningLines(m_services, m_line.programPath))
        m_err << line << '\n';
}

} // namespace tambrix::cli
