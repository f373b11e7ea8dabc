#pragma once

#include "platform/ProgramStartError.h"

#include <string>

namespace tambrix {

// The texts that a check run shows, in UTF-8: German when `language` is 1, English for any other value.
struct CheckRunTexts {
    static const char* checkCaption(int language);
    static const char* cancelCaption(int language);
    static std::string runningSessionText(int language, const std::string& path);
    static const char* runningSessionCaption(int language);
    static std::string missingProgramText(int language, const std::string& path);
    static const char* missingProgramCaption(int language);
    // "Program '<path>' could not be started: <reason>", the reason being the system's error text or that
    // wine is not installed.
    static std::string startFailedText(int language, const std::string& path,
                                       const platform::ProgramStartError& error);
    static const char* startFailedCaption(int language);
    static const char* extendedSearchCaption(int language);
    static const char* extendedSearchText(int language);
};

} // namespace tambrix
