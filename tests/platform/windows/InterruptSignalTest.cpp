/*
 * Exercises the wait for input or Ctrl+C against a real pipe and a real console event. Each case
 * swaps standard input for a pipe, so that the test decides what arrives there, and then looks at
 * two results: whether the wait ended by an interrupt, and whether one was recorded. The
 * InterruptScope is opened before the wait and the event.
 */
#include "platform/InterruptSignal.h"

#include "platform/windows/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <thread>

using namespace tambrix::platform;
using tambrix::platform::windows::UniqueHandle;

namespace {

// Makes a pipe's read end standard input while it lives.
class PipeAsInput {
public:
    PipeAsInput() {
        HANDLE read = nullptr, write = nullptr;
        EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
        m_read.reset(read);
        m_write.reset(write);
        // Saved before the swap; the destructor's body puts it back before the members close the
        // pipe, so standard input is not left on a closed handle.
        m_previous = ::GetStdHandle(STD_INPUT_HANDLE);
        ::SetStdHandle(STD_INPUT_HANDLE, read);
    }
    ~PipeAsInput() { ::SetStdHandle(STD_INPUT_HANDLE, m_previous); }

    void write(const char* text) {
        DWORD written = 0;
        ASSERT_TRUE(
            ::WriteFile(m_write.get(), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr));
    }
    void closeWriter() { m_write.reset(); }

private:
    UniqueHandle m_read, m_write;
    HANDLE m_previous = nullptr;
};

} // namespace

TEST(WindowsInterruptSignal, APipeOnStandardInputEndsTheWaitWithALineOrItsEnd) {
    const InterruptScope scope;
    {
        PipeAsInput input;
        input.write("\r\n");
        EXPECT_FALSE(WaitForInputOrInterrupt());
    }
    {
        PipeAsInput input;
        // The writer may close before or during the wait. The join comes before input is
        // destroyed, as the thread holds a reference to it.
        std::thread closer([&input] { input.closeWriter(); });
        EXPECT_FALSE(WaitForInputOrInterrupt());
        closer.join();
    }
    EXPECT_FALSE(InterruptArrived());
}

TEST(WindowsInterruptSignal, CtrlCIsNotedAndEndsTheWait) {
    // The console's own events need a console; a test run without one makes its own.
    const bool hadConsole = ::GetConsoleWindow() != nullptr || ::AllocConsole();
    if (!hadConsole)
        GTEST_SKIP() << "no console for Ctrl+C";
    const InterruptScope scope;
    PipeAsInput input; // stays empty: only the interrupt can end the wait
    // Group 0 sends the event to the processes sharing this console, this one included.
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        GTEST_SKIP() << "the console cannot send Ctrl+C here";
    EXPECT_TRUE(WaitForInputOrInterrupt());
    EXPECT_TRUE(InterruptArrived());
}
