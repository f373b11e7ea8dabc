/*
 * Checks the reading of a process's maps file at three levels: one line of text, the escaped path
 * in it, and a whole proc folder. The line tests hand literal text straight to the parser. Most
 * scanner tests build a fake proc tree, scan its root and look files up by path, so their results
 * depend on what was written there and not on the machine's processes. The tests at the end also
 * scan the real /proc, for this process and for a launched session of sleeping processes.
 */
#include "platform/linux/proc/ProcScanner.h"

#include "platform/linux/launch/ProgramLauncher.h"
#include "support/FakeProcTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using testing::FakeProcTree;

// The pointer leads into scan.files, so it is valid only while that scan lives unchanged. The
// first match wins, and a path that is not listed gives null.
const MappedFile* find(const ProcScan& scan, const std::string& path) {
    for (const MappedFile& file : scan.files)
        if (file.path == path)
            return &file;
    return nullptr;
}

// A rejected line needs just its text and false, because the remaining fields are compared only
// for lines that parse.
struct LineCase {
    const char* line;
    bool isFile;
    bool executable = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    const char* path = "";
    bool deleted = false;
};

// An inode and a path with a leading slash are not enough to count as a file: the memfd, SYSV and
// /dev/zero lines have both and must still be rejected. A blank inside or at the end of a path
// belongs to it, while a closing (deleted) mark is cut off and reported in its own flag.
TEST(ParseMapsLineTest, FilesAreTakenAndEverythingElseIsLeftOut) {
    // The device column is hexadecimal and the inode decimal, so fe:00 332835 becomes
    // makedev(0xfe, 0) and 332835. The largest accepted inode is 18446744073709551615, which is
    // 2^64 - 1; one more is malformed. The start address 17f7ad85540000000 has 17 hex digits and
    // so needs more than 64 bits, whereas 0008:0001 is merely padded and equals 08:01.
    const LineCase cases[] = {
        {"7f1c2a000000-7f1c2a1a0000 r-xp 00026000 fe:00 332835                     "
         "/usr/lib/x86_64-linux-gnu/libc.so.6",
         true, true, makedev(0xfe, 0), 332835, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
        {"7f1c2a000000-7f1c2a1a0000 r--p 00000000 fe:00 332835 /usr/lib/libc.so.6", true, false,
         makedev(0xfe, 0), 332835, "/usr/lib/libc.so.6"},
        // Wide device numbers (major above 255, minor above 255) are written with more hex digits.
        {"00400000-00452000 r-xp 00000000 103:1a0 17 /opt/app/bin/app", true, true, makedev(0x103, 0x1a0), 17,
         "/opt/app/bin/app"},
        {"00400000-00452000 r-xp 00000000 08:01 99 /home/me/My Programs/tool v2", true, true, makedev(8, 1),
         99, "/home/me/My Programs/tool v2"},
        {"00400000-00452000 r-xp 00000000 08:01 99 /home/me/old lib.so (deleted)", true, true, makedev(8, 1),
         99, "/home/me/old lib.so", true},
        {"00400000-00452000 r-xp 00000000 08:01 99 /srv/trailing blank ", true, true, makedev(8, 1), 99,
         "/srv/trailing blank "},
        {"7ffd5c1e4000-7ffd5c205000 rw-p 00000000 00:00 0                          [stack]", false},
        {"55a4aa346000-55a4aa367000 rw-p 00000000 00:00 0                          [heap]", false},
        {"7f7ad87cc000-7f7ad87ce000 r-xp 00000000 00:00 0                          [vdso]", false},
        {"7f7ad87c6000-7f7ad87ca000 r--p 00000000 00:00 0                          [vvar]", false},
        {"7f7ad8554000-7f7ad8576000 rw-p 00000000 00:00 0 ", false},
        {"7f7ad8554000-7f7ad8576000 rw-p 00000000 00:00 0", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 00:05 0   /weird/inode/zero", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 00:01 2053 /memfd:jit-code (deleted)", false},
        {"7f7ad8554000-7f7ad8576000 rw-s 00000000 00:01 65538 /SYSV00000000 (deleted)", false},
        {"7f7ad8554000-7f7ad8576000 rw-s 00000000 00:01 1042 /dev/zero (deleted)", false},
        {"7f7ad8554000-7f7ad8576000 rw-s 00000000 00:0e 1042 anon_inode:[perf_event]", false},
        {"7f7ad8554000-7f7ad8576000 rw-p 00000000 00:00 0   [anon:scudo:primary]", false},
        // Malformed lines are skipped, not guessed at.
        {"", false},
        {"7f7ad8554000 r-xp 00000000 08:01 99 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-x 00000000 08:01 99 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 0801 99 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 08:01 9x9 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 08:01 -9 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 123456789:01 99 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp", false},
        {"zz-7f7ad8576000 r-xp 00000000 08:01 99 /a", false},
        // Numbers too large for 64 bits are malformed; leading zeros are not.
        {"17f7ad85540000000-7f7ad8576000 r-xp 00000000 08:01 99 /a", false},
        {"7f7ad8554000-7f7ad8576000 r-xp 00000000 08:01 18446744073709551616 /a", false},
        {"00007f7ad8554000-00007f7ad8576000 r-xp 00000000 0008:0001 18446744073709551615 /a", true, true,
         makedev(8, 1), 18446744073709551615ull, "/a"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = ParseMapsLine(c.line);
        // Past this assertion an empty result can only belong to a line that was meant to be
        // rejected, so it is skipped without reading a field.
        ASSERT_EQ(parsed.has_value(), c.isFile);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->executable, c.executable);
        EXPECT_EQ(parsed->device, c.device);
        EXPECT_EQ(parsed->inode, c.inode);
        EXPECT_EQ(parsed->path, c.path);
        EXPECT_EQ(parsed->deleted, c.deleted);
    }
}

TEST(ParseMapsLineTest, DeviceMatchesStatOfTheSameFile) {
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/exe", &info), 0);
    char text[128];
    // Major and minor are printed in hex and the inode in decimal, as the kernel writes them in
    // maps. With 32-bit device parts and a 64-bit inode the text is at most 73 characters, so it
    // fits the buffer.
    std::snprintf(text, sizeof text, "00400000-00401000 r-xp 00000000 %x:%x %llu /x", major(info.st_dev),
                  minor(info.st_dev), static_cast<unsigned long long>(info.st_ino));
    const auto parsed = ParseMapsLine(text);
    ASSERT_TRUE(parsed);
    // The parser has to join major and minor into the same value that stat() reports, or files
    // seen in maps could not be matched with files on disk.
    EXPECT_EQ(parsed->device, info.st_dev);
}

TEST(DecodeMapsPathTest, LineFeedEscapeIsUndone) {
    EXPECT_EQ(DecodeMapsPath("/usr/lib/libc.so.6"), "/usr/lib/libc.so.6");
    // The doubled backslash puts four characters into the input, a backslash and 012, which is the
    // octal code of a line feed. The next case stops after two digits and has to stay as it is.
    EXPECT_EQ(DecodeMapsPath("/tmp/a\\012b\\012"), "/tmp/a\nb\n");
    EXPECT_EQ(DecodeMapsPath("/tmp/a\\01"), "/tmp/a\\01");
}

// Pid 100 maps libc three times and pid 20 maps it once, which must give a count of 2 and not 4.
// Only one of those four mappings is executable, and that is enough to mark the file.
TEST(ProcScannerTest, FilesCountEachProcessOnceAndKeepAnyExecutableMapping) {
    FakeProcTree proc;
    const auto libc = proc.addFile("libc.so.6");
    const auto locale = proc.addFile("LC_CTYPE", "data");
    const auto shell = proc.addFile("bash");
    const auto editor = proc.addFile("editor");
    proc.setProcess(100,
                    FakeProcTree::line(shell, "r--p", 0x55a476afa000) + FakeProcTree::line(shell) +
                        "55a4aa346000-55a4aa367000 rw-p 00000000 00:00 0                          [heap]\n" +
                        FakeProcTree::line(libc, "r--p") + FakeProcTree::line(libc, "r-xp") +
                        FakeProcTree::line(locale, "r--p") + FakeProcTree::line(libc, "rw-p"),
                    shell.path);
    // No line feed after the last line.
    proc.setProcess(20,
                    FakeProcTree::line(editor) + FakeProcTree::line(libc, "r--p") +
                        FakeProcTree::line(locale, "r--p"),
                    editor.path);
    std::string last = FakeProcTree::line(shell);
    last.pop_back();
    // This process has a single line, so the shell's count of 2 is reached only if a line without
    // a closing line feed is still read.
    proc.setProcess(30, last, shell.path);

    const ProcScan scan = ProcScanner(proc.procRoot()).scan();

    // The four are libc, the locale file, the shell and the editor; the [heap] line adds none.
    ASSERT_EQ(scan.files.size(), 4u);
    const MappedFile* mappedLibc = find(scan, libc.path);
    ASSERT_TRUE(mappedLibc);
    EXPECT_EQ(mappedLibc->processes, 2);
    EXPECT_TRUE(mappedLibc->executable); // executable in 100 only
    EXPECT_EQ(mappedLibc->device, libc.device);
    EXPECT_EQ(mappedLibc->inode, libc.inode);
    EXPECT_FALSE(mappedLibc->deleted);
    EXPECT_EQ(find(scan, locale.path)->processes, 2);
    EXPECT_FALSE(find(scan, locale.path)->executable);
    EXPECT_EQ(find(scan, shell.path)->processes, 2);

    ASSERT_EQ(scan.processes.size(), 3u);
    // The processes were added as 100, 20, 30 and come back in numeric order. Sorted as text, 100
    // would be first.
    EXPECT_EQ(scan.processes[0].pid, 20);
    EXPECT_EQ(scan.processes[1].pid, 30);
    EXPECT_EQ(scan.processes[2].pid, 100);
    EXPECT_EQ(scan.processes[0].exeInode, editor.inode);
    EXPECT_EQ(scan.processes[0].exeDevice, editor.device);
    EXPECT_EQ(scan.processes[0].exePath, editor.path);
    EXPECT_EQ(scan.processes[2].exeInode, shell.inode);
}

TEST(ProcScannerTest, UnreadableVanishedAndKernelProcessesAreSkipped) {
    FakeProcTree proc;
    const auto libc = proc.addFile("libc.so.6");
    const auto tool = proc.addFile("tool");
    proc.setProcess(10, FakeProcTree::line(tool) + FakeProcTree::line(libc), tool.path);
    proc.setProcess(2, "");                         // kernel thread: empty maps, no exe
    fs::create_directories(proc.procRoot() + "/3"); // gone before its maps was opened
    fs::create_symlink(proc.procRoot() + "/nowhere", proc.procRoot() + "/4"); // gone before its folder
    // A folder takes the place of the file here, and read() on a folder fails, so this covers an
    // error other than a missing file.
    fs::create_directories(proc.procRoot() + "/5/maps");                      // maps that cannot be read
    proc.setProcess(6, FakeProcTree::line(libc), proc.procRoot() + "/missing-exe"); // exe cannot be followed
    // Entries that are no process.
    fs::create_symlink("10", proc.procRoot() + "/self");
    fs::create_directories(proc.procRoot() + "/sys");
    // Pid 0 is given a libc mapping on purpose: if it were taken for a process, the libc count
    // below would be 3.
    proc.setProcess(0, FakeProcTree::line(libc));
    fs::create_directories(proc.procRoot() + "/12x");
    // All digits, but larger than a 32-bit int can hold (2147483647), so it must not wrap round to
    // some other pid. The 12x folder likewise must not be read as 12.
    fs::create_directories(proc.procRoot() + "/99999999999");

    const ProcScan scan = ProcScanner(proc.procRoot()).scan();

    ASSERT_EQ(scan.processes.size(), 2u);
    EXPECT_EQ(scan.processes[0].pid, 6);
    EXPECT_EQ(scan.processes[0].exeInode, 0u); // listed for its mappings, but without an executable
    EXPECT_EQ(scan.processes[1].pid, 10);
    EXPECT_EQ(scan.processes[1].exeInode, tool.inode);
    ASSERT_TRUE(find(scan, libc.path));
    // Pids 6 and 10 make up the count. The self link leads to the folder of pid 10 and must not
    // count it a second time.
    EXPECT_EQ(find(scan, libc.path)->processes, 2);
}

TEST(ProcScannerTest, MapsWithoutReadPermissionIsSkipped) {
    FakeProcTree proc;
    const auto tool = proc.addFile("tool");
    proc.setProcess(7, FakeProcTree::line(tool), tool.path);
    const std::string maps = proc.procRoot() + "/7/maps";
    ASSERT_EQ(::chmod(maps.c_str(), 0), 0);
    // A privileged user such as root can read the file whatever its mode says. The check has to
    // come after chmod(), since the file was readable before it.
    if (::access(maps.c_str(), R_OK) == 0)
        GTEST_SKIP() << "running with permission to read any file, so EACCES cannot be caused";
    const ProcScan scan = ProcScanner(proc.procRoot()).scan();
    EXPECT_TRUE(scan.processes.empty());
    EXPECT_TRUE(scan.files.empty());
}

TEST(ProcScannerTest, DeletedFilesKeepTheirPathAndGetAMapFilesEntry) {
    FakeProcTree proc;
    const auto tool = proc.addFile("my tool");
    const auto old = proc.addFile("libold.so.1");
    // The second mapping belongs to a path with a blank in it and the (deleted) mark behind it, so
    // both have to be told apart from the name. Its start of 0x2000 reappears below in the
    // map_files name 2000-3000.
    proc.setProcess(
        42,
        FakeProcTree::line(tool, "r-xp", 0x400000) +
            FakeProcTree::line(old.device, old.inode, "/opt/lib dir/libold.so.1 (deleted)", "r-xp", 0x2000),
        tool.path);

    const ProcScan scan = ProcScanner(proc.procRoot()).scan();

    const MappedFile* spaced = find(scan, tool.path);
    ASSERT_TRUE(spaced);
    EXPECT_FALSE(spaced->deleted);
    // A file that is still at its path can be opened there, so it gets no map_files entry.
    EXPECT_TRUE(spaced->mapFile.empty());
    const MappedFile* deleted = find(scan, "/opt/lib dir/libold.so.1");
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->deleted);
    // map_files names carry no leading zeros, unlike the maps column.
    EXPECT_EQ(deleted->mapFile, proc.procRoot() + "/42/map_files/2000-3000");
}

TEST(ProcScannerTest, ExecutableIsFoundByPathWhenStatReportsAnotherDevice) {
    // On overlay and btrfs file systems maps can show a device that stat() does not report.
    FakeProcTree proc;
    const auto tool = proc.addFile("tool");
    const std::uint64_t mapsDevice = makedev(0, 0x99);
    // Both the device and the inode differ from what stat() gives for the tool, which leaves the
    // path as the only link between the mapping and the exe entry. The result must carry the
    // numbers from maps, so that the process can be matched with its entry in the file list.
    proc.setProcess(5, FakeProcTree::line(mapsDevice, tool.inode + 1, tool.path), tool.path);

    const ProcScan scan = ProcScanner(proc.procRoot()).scan();

    ASSERT_EQ(scan.processes.size(), 1u);
    EXPECT_EQ(scan.processes[0].exeDevice, mapsDevice);
    EXPECT_EQ(scan.processes[0].exeInode, tool.inode + 1);
    EXPECT_EQ(scan.processes[0].exePath, tool.path);
}

TEST(ProcScannerTest, LongMapsFileIsReadWhole) {
    FakeProcTree proc;
    std::string maps;
    const int count = 5000; // well over the first read buffer
    // Numbering starts at 1 because a mapping with inode 0 is not taken as a file. Each inode and
    // path is used once, so no two lines merge and the number of files equals the number of lines.
    for (int i = 1; i <= count; ++i)
        maps +=
            FakeProcTree::line(makedev(8, 1), static_cast<std::uint64_t>(i), "/lib/m" + std::to_string(i));
    proc.setProcess(1, maps);
    const ProcScan scan = ProcScanner(proc.procRoot()).scan();
    ASSERT_EQ(scan.files.size(), static_cast<std::size_t>(count));
    // If the files were sorted by path text, /lib/m999 would be last instead of /lib/m5000.
    EXPECT_EQ(scan.files.back().path, "/lib/m" + std::to_string(count));
}

TEST(ProcScannerTest, MissingRootGivesAnEmptyScan) {
    const ProcScan scan = ProcScanner("/nonexistent/proc").scan();
    EXPECT_TRUE(scan.files.empty());
    EXPECT_TRUE(scan.processes.empty());
}

TEST(ProcScannerTest, LiveScanListsThisProcessWithItsExecutable) {
    const ProcScan scan = ProcScanner().scan();
    const ProcessInfo* me = nullptr;
    for (const ProcessInfo& process : scan.processes)
        if (process.pid == ::getpid())
            me = &process;
    ASSERT_TRUE(me);
    // The identity comes from maps, which matches stat() on ordinary file systems; the path always does.
    EXPECT_NE(me->exeInode, 0u);
    // The link is resolved to the real path first, because the scan reports where the executable
    // lies and not the /proc link.
    EXPECT_EQ(fs::path(me->exePath), fs::canonical("/proc/self/exe"));
}

TEST(ProcScannerTest, SessionMembersAreFoundByTheirNewPidsOrByListingEveryProcess) {
    testing::TempDirectory directory;
    // The shell starts two sleeps in the background and then turns itself into the third through
    // exec, so the leader keeps its pid and the session has exactly three processes.
    const std::string script =
        directory.write("family", "#!/bin/sh\nsleep 30 &\nsleep 30 &\nexec sleep 30\n");
    fs::permissions(script, fs::perms::owner_all);
    LaunchOptions options;
    options.traceExit = false;
    const int leader = LaunchProgram(script, options, {}).pid;
    ASSERT_GT(leader, 0);
    // The destructor also runs when a failed assertion leaves the test early, so the sleeps do not
    // linger. A negative pid makes kill() signal a whole group. The leader must have been checked
    // as positive before this, since a group of 0 would signal the test's own process group.
    struct GroupGuard {
        int group;
        ~GroupGuard() { ::kill(-group, SIGKILL); }
    } guard{leader}; // the whole process group ends with the test
    std::vector<int> live;
    // The children start some time after the launch returns, so the session is polled until three
    // members show up, for at most 200 rounds of 10 ms, about two seconds of waiting.
    for (int wait = 0; wait < 200 && live.size() < 3; ++wait) {
        live = ProcScanner().sessionMembers(leader);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(live.size(), 3u) << "the leader and its two children";
    EXPECT_EQ(live.front(), leader);

    // A root without sys/kernel/ns_last_pid is listed instead; listed pids of another session are left out.
    FakeProcTree tree;
    for (const int pid : live)
        tree.setProcess(pid, "");
    // The test's own pid is alive and listed too, but it is in another session and must not appear
    // in the result.
    tree.setProcess(::getpid(), "");
    EXPECT_EQ(ProcScanner(tree.procRoot()).sessionMembers(leader), live);
    // Pids that a scan from before the session already knew are not asked.
    ProcessInfo known;
    known.pid = live[1];
    EXPECT_EQ(ProcScanner(tree.procRoot()).sessionMembers(leader, {known}),
              (std::vector<int>{live[0], live[2]}));
}

} // namespace
} // namespace tambrix::platform::linuxos
