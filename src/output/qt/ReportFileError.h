#pragma once

#include "base/TextError.h"

namespace tambrix::qtoutput {

// A report file that cannot be written; the text names the file and the reason.
class ReportFileError : public TextError {
public:
    using TextError::TextError;
};

// A report stopped on request before it was complete; it leaves no file behind.
class ReportStopped : public TextError {
public:
    ReportStopped() : TextError("the report was stopped") {}
};

} // namespace tambrix::qtoutput
