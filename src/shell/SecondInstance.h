#pragma once

#include <QString>

#include <thread>

namespace tambrix::shell {

// Starts the program once more with the argument "SHELL", with which it ends at once, and does not wait
// for it to end; a failure to start it is not reported. The program is the running executable by its
// absolute path (never a name looked up on PATH, which could name another program).
void StartSecondInstance();

// The same for the program at `executable` (an absolute path); for tests.
void StartSecondInstance(const QString& executable);

// StartSecondInstance() on a thread of its own: the start (two forks and an exec, some milliseconds for a
// program of this size) does not hold up the window, which nothing in it waits for. The object waits
// for that thread, never for the instance, when it goes.
class SecondInstanceStart {
public:
    SecondInstanceStart();
    explicit SecondInstanceStart(const QString& executable);

private:
    std::jthread m_thread;
};

} // namespace tambrix::shell
