#pragma once

#include <QString>

namespace tambrix::shell {

// Starts the program once more with the argument "SHELL", with which it ends at once, and does not wait
// for it to end; a failure to start it is not reported. The program is the running executable by its
// absolute path (never a name looked up on PATH, which could name another program).
void StartSecondInstance();

// The same for the program at `executable` (an absolute path); for tests.
void StartSecondInstance(const QString& executable);

} // namespace tambrix::shell
