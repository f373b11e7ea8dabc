#pragma once

#include "cli/CommandLine.h"
#include "platform/SystemServices.h"

#include <iosfwd>

namespace tambrix::cli {

// What the command does once a check is over, however it ended: with --end the started program's
// processes are ended; every process of the program that still runs (without --end, or one that --end
// could not end), also one that left the program's session, is named on `err`, so that nobody has to look
// for it. A check that ends with a status calls finish(), whose failures go on as any other; when an
// exception of any kind leaves the scope first, the object does it as it goes, and a failure meanwhile is
// one line on `err`.
class EndOfCheck {
public:
    EndOfCheck(const CommandLine& line, platform::SystemServices& services, std::ostream& err)
        : m_line(line), m_services(services), m_err(err) {}
    ~EndOfCheck();
    // Ends or names the program now; the object then does nothing more.
    void finish();
    EndOfCheck(const EndOfCheck&) = delete;
    EndOfCheck& operator=(const EndOfCheck&) = delete;

private:
    void leaveOrEndProgram();

    const CommandLine& m_line;
    platform::SystemServices& m_services;
    std::ostream& m_err;
    bool m_finished = false;
};

} // namespace tambrix::cli
