#pragma once

namespace tambrix::platform {

// Ctrl+C for the headless command (each back end defines these for its console): while an InterruptScope
// lives, the first interrupt is noted instead of ending the process, and a second one ends it as usual.
// On Linux the interrupts are SIGINT, SIGTERM and SIGHUP (one that was ignored when the scope began, as
// under nohup, stays ignored). The command polls InterruptArrived() at the points where it can stop
// cleanly.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// True once an interrupt has arrived while the current scope lives.
bool InterruptArrived();

// The exit status of a command that an interrupt ended: 128 and the signal's number (130 for Ctrl+C, 143
// for SIGTERM, 129 for SIGHUP); 130 where no interrupt arrived and where the console knows no signals.
int InterruptStatus();

// Waits until standard input has something to read (a line or its end) or an interrupt arrives; true for
// the interrupt. An interrupt that comes just before the wait is not missed.
bool WaitForInputOrInterrupt();

} // namespace tambrix::platform
