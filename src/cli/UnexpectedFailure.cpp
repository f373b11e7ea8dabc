/*
 * Turns an exception into one line for the user: a fixed text for std::bad_alloc, otherwise the
 * escaped what().
 */
#include "cli/UnexpectedFailure.h"

#include "base/TextEncoding.h"

#include <new>

namespace tambrix::cli {

std::string UnexpectedFailureText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return "tambrix: not enough memory";
    return "tambrix: stopped by an unexpected error: " + TerminalText(error.what());
}

} // namespace tambrix::cli
