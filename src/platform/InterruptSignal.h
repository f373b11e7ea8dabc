#pragma once

namespace tambrix::platform {

// Ctrl+C for the headless command (each back end defines these for its console): while an InterruptScope
// lives, the first SIGINT is noted instead of ending the process, and a second one ends it as usual. The
// command polls InterruptArrived() at the points where it can stop cleanly.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// True once an interrupt has arrived while the current scope lives.
bool InterruptArrived();

// Waits until standard input has something to read (a line or its end) or an interrupt arrives; true for
// the interrupt. An interrupt that comes just before the wait is not missed.
bool WaitForInputOrInterrupt();

} // namespace tambrix::platform
