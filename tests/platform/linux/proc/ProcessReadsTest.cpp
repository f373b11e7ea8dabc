/*
 * Runs ReadProcesses over a made-up /proc of 400 processes and compares what reaches its callback
 * with a list worked out beforehand. The fixture's constructor builds the tree, the pids to ask
 * for and the expected results in one loop, so the three agree. The tests then pass the open root
 * directory and the pids in, with different numbers of helpers, and look at order, content and the
 * end after an error.
 */
#include "platform/linux/proc/ProcessReads.h"

#include "platform/linux/FileDescriptor.h"
#include "support/FakeProcTree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>

namespace tambrix::platform::linuxos {
namespace {

using testing::FakeProcTree;

struct Seen {
    int pid = 0;
    std::string maps;
    std::optional<FileIdentity> exe;
    bool operator==(const Seen&) const = default;
};

// Many more processes than the reads that may wait at once, so that every slot is reused several times:
// most map a file and have an exe link; every seventh has empty maps (a kernel thread), every eleventh no
// maps file (gone), every thirteenth no exe link.
class ManyProcesses : public ::testing::Test {
protected:
    ManyProcesses() {
        const auto program = proc.addFile("program");
        for (int pid = 1; pid <= 400; ++pid) {
            const bool empty = pid % 7 == 0;
            const bool gone = pid % 11 == 0;
            const bool noExe = pid % 13 == 0;
            // A file of its own gives each process a different maps text, so text delivered under
            // the wrong pid fails the comparison.
            const auto own = proc.addFile("lib" + std::to_string(pid) + ".so");
            const std::string maps =
                empty ? std::string() : FakeProcTree::line(program) + FakeProcTree::line(own);
            proc.setProcess(pid, maps, noExe ? std::string() : program.path);
            if (gone)
                proc.removeProcess(pid);
            // Gone processes stay in the list that is asked for: 11 is in pids but not in
            // expected. Of the 400, 57 are empty and 36 gone, 5 of them both (77, 154 and so on),
            // which leaves 312 expected.
            pids.push_back(pid);
            if (!empty && !gone)
                expected.push_back(Seen{
                    pid, maps,
                    noExe ? std::nullopt : std::optional<FileIdentity>({program.device, program.inode})});
        }
        root = FileDescriptor(::open(proc.procRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    FakeProcTree proc;
    std::vector<int> pids;
    std::vector<Seen> expected;
    FileDescriptor root;
};

TEST_F(ManyProcesses, EveryReadableProcessComesOnceInTheListsOrderWithItsOwnMapsAndExe) {
    // Checked here because a fatal assertion cannot be used in the fixture's constructor, where
    // the directory is opened.
    ASSERT_TRUE(root.valid());
    for (const unsigned helpers : {0u, 1u, 3u, 8u}) {
        SCOPED_TRACE(helpers);
        std::vector<Seen> seen;
        ReadProcesses(root.get(), pids, helpers, [&seen](const ProcessRead& read) {
            seen.push_back(Seen{read.pid, std::string(read.maps), read.exe});
        });
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(ManyProcesses, AnErrorWhileTakingEndsTheReadsAndIsPassedOn) {
    ASSERT_TRUE(root.valid());
    int taken = 0;
    EXPECT_THROW(ReadProcesses(root.get(), pids, 3,
                               [&taken](const ProcessRead&) {
                                   if (++taken == 100)
                                       throw std::runtime_error("full");
                               }),
                 std::runtime_error);
    // Exactly 100: the callback must not be called again once it has thrown, though 212 readable
    // processes are still to come.
    EXPECT_EQ(taken, 100);
}

TEST(ReadHelpersFor, NoneForAFewProcessesAndAFewAtMostForMany) {
    EXPECT_EQ(ReadHelpersFor(0), 0u);
    EXPECT_EQ(ReadHelpersFor(20), 0u);
    EXPECT_LE(ReadHelpersFor(100000), 3u);
}

} // namespace
} // namespace tambrix::platform::linuxos
