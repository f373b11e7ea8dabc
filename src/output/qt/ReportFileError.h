#pragma once

#include <stdexcept>
#include <string>

namespace tambrix::qtoutput {

// A report file that cannot be written; the text names the file and the reason.
class ReportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A report stopped on request before it was complete; it leaves no file behind.
class ReportStopped : public std::runtime_error {
public:
    ReportStopped() : std::runtime_error("the report was stopped") {}
};

} // namespace tambrix::qtoutput
