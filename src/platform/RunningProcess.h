#pragma once

#include "base/TextError.h"

#include <string>

namespace tambrix::platform {

// A running process that was asked for and cannot be surveyed; the text says which and why.
class ProcessError : public TextError {
public:
    using TextError::TextError;
};

// A process to survey: its id and its executable's path (empty when it cannot be read).
struct RunningProcess {
    int pid = 0;
    std::string executable;
};

} // namespace tambrix::platform
