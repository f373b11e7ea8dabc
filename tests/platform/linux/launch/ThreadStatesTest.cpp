#include "platform/linux/launch/ThreadStates.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tambrix::platform::linuxos {
namespace {

// A process 40 of a /proc look-alike with one thread, asleep by its stat; its system call is whatever
// `syscall` makes of the thread's syscall entry.
class SleepingThread : public ::testing::Test {
protected:
    std::string task() const { return (root.path() / "40" / "task" / "40").string(); }
    void write(const std::string& name, const std::string& text) const {
        root.write("40/task/40/" + name, text);
    }

    testing::TempDirectory root;
};

TEST_F(SleepingThread, ASystemCallThatCannotBeReadForAnyReasonButARefusalMeansItRunsAtThisLook) {
    write("stat", "40 (waiter) S 1 40 40 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 100 0 0\n");
    write("schedstat", "123456 0 7\n");
    // The entry cannot be read (as when the thread changed while the kernel was asked for it).
    std::filesystem::create_directories(task() + "/syscall");
    const auto threads = ReadThreadStates(root.path().string(), 40);
    ASSERT_TRUE(threads.has_value()) << "a read that failed for another reason than a refusal is no refusal";
    ASSERT_EQ(threads->size(), 1u);
    EXPECT_EQ(threads->front().tid, 40);
    EXPECT_EQ(threads->front().wait, ThreadWait::None);
    EXPECT_EQ(threads->front().runtime, 123456u);
}

TEST_F(SleepingThread, AProcessThatHasGoneHasNoThreads) {
    const auto threads = ReadThreadStates(root.path().string(), 41);
    ASSERT_TRUE(threads.has_value());
    EXPECT_TRUE(threads->empty());
}

} // namespace
} // namespace tambrix::platform::linuxos
