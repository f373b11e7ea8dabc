#pragma once

namespace tambrix::shell::win32 {

// Starts the running executable once more, by its full path (GetModuleFileNameW), with the single argument
// app::SecondInstanceArgument, without a console window of its own, and does not wait for it. A start that
// fails is not reported: the second instance ends at once in any case.
void StartSecondInstance();

} // namespace tambrix::shell::win32
