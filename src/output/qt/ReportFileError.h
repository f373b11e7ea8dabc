#pragma once

#include <stdexcept>
#include <string>

namespace tambrix::qtoutput {

// A report file that cannot be written; the text names the file and the reason.
class ReportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tambrix::qtoutput
