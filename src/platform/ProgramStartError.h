#pragma once

#include "base/TextError.h"

#include <string>

namespace tambrix::platform {

// A program that could not be started: the file cannot be executed (the system's error text says why), or
// it is a Windows program and no wine is installed to open it. The check run shows it as a message.
class ProgramStartError : public TextError {
public:
    enum class Cause { System, NoWine };

    // `systemText` is the operating system's error text (UTF-8), as strerror() gives it.
    static ProgramStartError system(std::string systemText) { return {Cause::System, std::move(systemText)}; }
    static ProgramStartError noWine() { return {Cause::NoWine, "wine is not installed"}; }

    Cause cause() const noexcept { return m_cause; }
    // The system's error text for Cause::System; an English description otherwise.
    const std::string& systemText() const noexcept { return text(); }

private:
    ProgramStartError(Cause cause, std::string text) : TextError(std::move(text)), m_cause(cause) {}

    Cause m_cause;
};

} // namespace tambrix::platform
