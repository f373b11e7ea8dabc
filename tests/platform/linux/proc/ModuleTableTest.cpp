/*
 * Checks how a module table turns the memory maps of processes into modules with a handle, a name,
 * a path and a usage count, and into tasks. Apart from the last test, which reads the real proc
 * file system, the tests describe processes in a fake proc tree, refresh a table and then read it.
 * Changes to the tree reach the table at a refresh, so what is edited between two refreshes
 * appears to it as one step. A file is identified by device and inode, and the tests use that pair
 * to get its handle and the handle to get the file back. Handle 0 and a null file mean that no
 * such module is loaded.
 */
#include "platform/linux/proc/ModuleTable.h"

#include "support/FakeProcTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <link.h>
#include <sys/sysmacros.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using testing::FakeProcTree;

// An MZ stub whose e_lfanew (at 0x3c) points at `signature` right after the 64-byte DOS header.
std::string mzHeader(const std::string& signature) {
    std::string bytes(64, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The field is a little-endian number of four bytes. Its other three bytes stay zero from the
    // fill, so it reads 0x40 = 64, which is the length of the stub and so the offset where the
    // signature lands.
    bytes[0x3c] = 0x40;
    return bytes + signature;
}

// Compares the whole path, including a suffix such as " (deleted)", and gives null when no module
// has it. The result points into the table's own list, so the tests look a module up again after a
// refresh instead of keeping the pointer.
const ModuleEntry* moduleAt(const ModuleTable& table, const std::string& path) {
    for (const ModuleEntry& module : table.modules())
        if (module.path == path)
            return &module;
    return nullptr;
}

// Keeps the order of the walk, so comparing the result with a list checks the order as well as
// which modules are there.
std::vector<std::string> walkPaths(const ModuleTable& table) {
    std::vector<std::string> paths;
    for (const ModuleEntry& module : table.modules())
        paths.push_back(module.path);
    return paths;
}

// Every file is an ELF image; counts how often the table asks.
struct CountingClassifier {
    // Points to a counter in the test, so copies of the classifier add to the same count. The
    // counter has to outlive the table, which is why the tests declare it first.
    int* calls;
    ExecutableKind operator()(const MappedFile&) const {
        ++*calls;
        return ExecutableKind::Elf;
    }
};

TEST(ModuleTableTest, ModulesAreExecutableMappedElfAndPeImages) {
    FakeProcTree proc;
    const auto app = proc.addFile("app");
    const auto libc = proc.addFile("libc.so.6");
    // The length is given because the signature ends in two NUL bytes; built from the bare
    // literal, the string would stop after "PE".
    const auto kernel32 = proc.addFile("kernel32.dll", mzHeader(std::string("PE\0\0", 4)));
    // Has the same MZ stub as the library above and differs in the signature alone, so MZ by
    // itself must not be enough to make a module.
    const auto krnl386 = proc.addFile("krnl386.exe", mzHeader("NE"));
    const auto script = proc.addFile("notes.txt", "#!/bin/sh\n");
    const auto data = proc.addFile("libdata.so"); // an ELF file that nobody maps executable
    proc.setProcess(50,
                    FakeProcTree::line(app) + FakeProcTree::line(libc) + FakeProcTree::line(kernel32) +
                        FakeProcTree::line(krnl386) + FakeProcTree::line(script) +
                        FakeProcTree::line(data, "r--p"),
                    app.path);
    ModuleTable table{ProcScanner(proc.procRoot())};
    table.refresh();

    // Three of the six mapped files remain, in the order of the maps text. The NE program and the
    // script fall out by their content, the data library by its mapping without execute
    // permission.
    EXPECT_EQ(walkPaths(table), (std::vector<std::string>{app.path, libc.path, kernel32.path}));
    std::set<std::uint16_t> handles;
    for (const ModuleEntry& module : table.modules()) {
        EXPECT_NE(module.handle, 0);
        EXPECT_EQ(module.usage, 1);
        handles.insert(module.handle);
    }
    // Three different handles for three modules: a set would be smaller if two of them shared one.
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_EQ(moduleAt(table, kernel32.path)->name, "kernel32.dll");
    EXPECT_EQ(table.handleOf({krnl386.device, krnl386.inode}), 0);
    EXPECT_EQ(table.handleOf({data.device, data.inode}), 0);
    const std::uint16_t libcHandle = table.handleOf({libc.device, libc.inode});
    EXPECT_EQ(libcHandle, moduleAt(table, libc.path)->handle);
    ASSERT_TRUE(table.fileOf(libcHandle));
    EXPECT_EQ(table.fileOf(libcHandle)->path, libc.path);
}

TEST(ModuleTableTest, UsageCountsProcessesAndTasksNameTheirExecutable) {
    FakeProcTree proc;
    const auto python = proc.addFile("python3.11");
    const auto tool = proc.addFile("tool");
    const auto libc = proc.addFile("libc.so.6");
    const auto sealed = proc.addFile("sealed"); // the executable of a process started from a memfd
    proc.setProcess(10, FakeProcTree::line(python) + FakeProcTree::line(libc), python.path);
    proc.setProcess(11, FakeProcTree::line(python) + FakeProcTree::line(libc), python.path);
    // Maps libc without execute permission. That would not make libc a module, but the other
    // processes do, and this one then counts in its usage too.
    proc.setProcess(12, FakeProcTree::line(tool) + FakeProcTree::line(libc, "r--p"), tool.path);
    proc.setProcess(2, ""); // kernel thread
    proc.setProcess(13,
                    FakeProcTree::line(sealed.device, sealed.inode, "/memfd:sealed (deleted)") +
                        FakeProcTree::line(libc),
                    sealed.path);
    ModuleTable table{ProcScanner(proc.procRoot())};
    table.refresh();

    const ModuleEntry* py = moduleAt(table, python.path);
    const ModuleEntry* tl = moduleAt(table, tool.path);
    const ModuleEntry* lc = moduleAt(table, libc.path);
    ASSERT_TRUE(py && tl && lc);
    EXPECT_EQ(py->name, "python3");
    // An executable is named up to the first dot of its file name, so "python3.11" gives
    // "python3", while the library "libc.so.6" keeps its full name.
    EXPECT_EQ(py->usage, 2);
    EXPECT_EQ(tl->name, "tool");
    EXPECT_EQ(lc->name, "libc.so.6");
    // Processes 10, 11 and 13 map libc executable and 12 maps it read-only, which makes 4.
    EXPECT_EQ(lc->usage, 4);
    // The modules are python, tool and libc. The memfd is not among them, although it is mapped
    // executable.
    EXPECT_EQ(table.modules().size(), 3u);

    // Processes 10, 11 and 12 give one task each, in that order, even where two run the same
    // module. The kernel thread has no executable and the executable of process 13 is no module,
    // so neither gives a task.
    ASSERT_EQ(table.tasks().size(), 3u);
    EXPECT_EQ(table.tasks()[0].module, py->handle);
    EXPECT_EQ(table.tasks()[0].moduleName, "python3");
    EXPECT_EQ(table.tasks()[1].module, py->handle);
    EXPECT_EQ(table.tasks()[2].module, tl->handle);
    EXPECT_EQ(table.tasks()[2].moduleName, "tool");
}

TEST(ModuleTableTest, AModuleKeepsTheNameItGotAtItsFirstSighting) {
    FakeProcTree proc;
    const auto lib = proc.addFile("libsolo.so.1");
    const auto host = proc.addFile(".hidden.bin");
    proc.setProcess(10, FakeProcTree::line(lib), lib.path);
    ModuleTable table{ProcScanner(proc.procRoot())};
    table.refresh();
    ASSERT_EQ(table.modules().size(), 1u);
    EXPECT_EQ(table.modules()[0].name, "libsolo") << "run as an executable when first seen";

    // There is no refresh between removing process 10 and adding process 11, so the table sees the
    // library loaded in both scans. A refresh in between would unload it and could free its name.
    proc.removeProcess(10);
    proc.setProcess(11, FakeProcTree::line(host) + FakeProcTree::line(lib), host.path);
    table.refresh();
    EXPECT_EQ(moduleAt(table, lib.path)->name, "libsolo") << "a name never changes while it is loaded";
    // Nothing before the first dot: the whole name stays.
    EXPECT_EQ(moduleAt(table, host.path)->name, ".hidden.bin");
}

// The names and paths that a walk gives each file, by the fixture file's key.
struct Sighting {
    std::string key;
    std::string name;
    std::string path; // empty: the file's own path
};

TEST(ModuleTableTest, EveryFileHasANameAndPathOfItsOwnThatANamesakeNeverTakes) {
    struct Case {
        const char* what;
        // Per refresh: the processes as (pid, keys of the files it maps; the first is its executable).
        std::vector<std::vector<std::pair<int, std::vector<std::string>>>> refreshes;
        std::vector<Sighting> last; // what the last refresh shows
    };
    FakeProcTree proc;
    fs::create_directories(fs::path(proc.procRoot()).parent_path() / "files/a");
    fs::create_directories(fs::path(proc.procRoot()).parent_path() / "files/b");
    std::map<std::string, FakeProcTree::File> files{
        {"host", proc.addFile("host")},      {"a", proc.addFile("a/libzz.so.1")},
        {"b", proc.addFile("b/libzz.so.1")}, {"upper", proc.addFile("a/LIBZZ.so.1")},
        {"tool-a", proc.addFile("a/tool")},  {"tool-b", proc.addFile("b/tool.bin")},
    };
    // A deleted file keeps the path it was mapped from; two of them share one, as after two upgrades.
    const std::uint64_t dev = makedev(8, 1);
    // Both entries exist in the maps text alone, not on disk. They share the path of "a", so the
    // inodes 5001 and 5002 are what tells them apart.
    files["old"] = {files["a"].path, dev, 5001};
    files["older"] = {files["a"].path, dev, 5002};
    const auto deleted = [](const std::string& key) { return key == "old" || key == "older"; };

    // The last case needs its three refreshes: "a" is named libzz.so.1, then it is gone while "b"
    // takes that name, and when "a" returns it has to settle for "libzz.so.1 (2)". Unlike a
    // handle, a name is not kept for a file that is no longer loaded.
    const Case cases[] = {
        {"a namesake in another directory comes later and gets a number",
         {{{10, {"host", "a"}}, {11, {"host", "a"}}},
          {{10, {"host", "a"}}, {11, {"host", "a"}}, {12, {"host", "b"}}}},
         {{"host", "host", ""}, {"a", "libzz.so.1", ""}, {"b", "libzz.so.1 (2)", ""}}},
        {"names differing only in letter case count as one",
         {{{10, {"host", "a", "upper"}}}},
         {{"host", "host", ""}, {"a", "libzz.so.1", ""}, {"upper", "LIBZZ.so.1 (2)", ""}}},
        {"the deleted copy of an upgraded library says so in its name and path",
         {{{10, {"host", "old"}}, {11, {"host", "a"}}}},
         {{"host", "host", ""},
          {"old", "libzz.so.1 (deleted)", files["a"].path + " (deleted)"},
          {"a", "libzz.so.1", ""}}},
        {"two deleted copies of one path have paths of their own",
         {{{10, {"host", "old"}}, {11, {"host", "older"}}}},
         {{"host", "host", ""},
          {"old", "libzz.so.1 (deleted)", files["a"].path + " (deleted)"},
          {"older", "libzz.so.1 (deleted) (2)", files["a"].path + " (deleted) (2)"}}},
        {"executables are named without their extension, uniquely too",
         {{{10, {"tool-a"}}, {11, {"tool-b"}}}},
         {{"tool-a", "tool", ""}, {"tool-b", "tool (2)", ""}}},
        {"the name of a file that is gone goes to the next namesake",
         {{{10, {"host", "a"}}}, {{11, {"host", "b"}}}, {{11, {"host", "b"}}, {12, {"host", "a"}}}},
         {{"host", "host", ""}, {"b", "libzz.so.1", ""}, {"a", "libzz.so.1 (2)", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case keeps the names given in one case from affecting the next. The
        // classifier accepts all files because the deleted ones have nothing on disk that could be
        // read.
        ModuleTable table{ProcScanner(proc.procRoot()),
                          [](const MappedFile&) { return ExecutableKind::Elf; }};
        std::set<int> pids;
        for (const auto& refresh : c.refreshes) {
            // Takes away the processes of the previous refresh, so the list of a refresh is the
            // complete set of processes and not an addition to the last one.
            for (const int pid : pids)
                proc.removeProcess(pid);
            pids.clear();
            for (const auto& [pid, keys] : refresh) {
                std::string maps;
                std::uint64_t start = 0x10000;
                for (const std::string& key : keys) {
                    const FakeProcTree::File& file = files.at(key);
                    // The suffix is what the kernel appends to the path of an unlinked file in
                    // maps. The start address moves on by 0x10000 for each file, so the mappings
                    // of one process do not overlap.
                    maps += FakeProcTree::line(file.device, file.inode,
                                               deleted(key) ? file.path + " (deleted)" : file.path, "r-xp",
                                               start);
                    start += 0x10000;
                }
                proc.setProcess(pid, maps, files.at(keys.front()).path);
                pids.insert(pid);
            }
            table.refresh();
        }
        // The fake tree is shared by the cases, so it is emptied for the next one. The checks
        // below still work because the table answers from its last refresh.
        for (const int pid : pids)
            proc.removeProcess(pid);
        std::vector<Sighting> seen;
        for (const Sighting& expected : c.last) {
            const FakeProcTree::File& file = files.at(expected.key);
            const MappedFile* mapped = table.fileOf(table.handleOf({file.device, file.inode}));
            ASSERT_TRUE(mapped) << expected.key;
            for (const ModuleEntry& module : table.modules())
                if (table.fileOf(module.handle) == mapped)
                    seen.push_back({expected.key, module.name, module.path == file.path ? "" : module.path});
        }
        // Has to hold before the loop below uses one index for both lists. It fails when a file
        // has no module entry or more than one.
        ASSERT_EQ(seen.size(), c.last.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].name, c.last[i].name) << c.last[i].key;
            EXPECT_EQ(seen[i].path, c.last[i].path) << c.last[i].key;
        }
    }
}

TEST(ModuleTableTest, ExecutablesThatTheProgramRunsHaveNoTaskOfAnotherProgram) {
    FakeProcTree proc;
    const auto shell = proc.addFile("dash");
    const auto python = proc.addFile("python3.11");
    const auto libc = proc.addFile("libc.so.6");
    // Another shell runs already; the program's wrapper runs the same shell and then python.
    proc.setProcess(10, FakeProcTree::line(shell) + FakeProcTree::line(libc), shell.path);
    ProcScanner scanner(proc.procRoot());
    ModuleTable table{scanner};
    table.refresh();
    ASSERT_EQ(table.tasks().size(), 1u);

    // Starts from the table's last scan, so process 10 is still in it when the two captured
    // processes are added. Processes 20 and 21 are not in the fake tree; they exist as captures
    // alone.
    ProcScanBuilder builder(proc.procRoot(), table.lastScan());
    ProcessCapture wrapper{20, FakeProcTree::line(shell) + FakeProcTree::line(libc),
                           FileIdentity{shell.device, shell.inode}, shell.path};
    ProcessCapture child{21, FakeProcTree::line(python) + FakeProcTree::line(libc),
                         FileIdentity{python.device, python.inode}, python.path};
    builder.add(wrapper, AddedAs{.program = true});
    builder.add(child, AddedAs{.program = true});
    // Refreshes from the finished scan instead of reading the proc tree, which knows nothing of
    // the added processes.
    table.refresh(builder.finish());
    // Process 10 had a task before. It loses it because its executable is the shell that the
    // program's wrapper runs as well, though the process itself is not the program's.
    EXPECT_TRUE(table.tasks().empty()) << "both executables are the program's";
    const std::uint16_t shellHandle = table.handleOf({shell.device, shell.inode});
    // Leaving out the task does not change the counts: the shell is mapped by processes 10 and 20,
    // and libc by 10, 20 and 21.
    EXPECT_EQ(table.fileOf(shellHandle)->processes, 2);
    EXPECT_EQ(table.fileOf(table.handleOf({libc.device, libc.inode}))->processes, 3);
}

TEST(ModuleTableTest, HandlesAndWalkOrderLastForTheTableLife) {
    FakeProcTree proc;
    const std::uint64_t dev = makedev(8, 1);
    // The inodes 30, 10 and 20 run against the order in which the files are first seen, so a walk
    // sorted by inode would give b, c, a and fail the checks below.
    const std::string a = FakeProcTree::line(dev, 30, "/lib/a.so");
    const std::string b = FakeProcTree::line(dev, 10, "/lib/b.so");
    const std::string c = FakeProcTree::line(dev, 20, "/lib/c.so");
    int calls = 0;
    ModuleTable table{ProcScanner(proc.procRoot()), CountingClassifier{&calls}};
    EXPECT_TRUE(table.modules().empty());
    EXPECT_EQ(table.fileOf(1), nullptr);

    proc.setProcess(1, a + b);
    table.refresh();
    const std::uint16_t handleA = table.handleOf({dev, 30});
    const std::uint16_t handleB = table.handleOf({dev, 10});
    EXPECT_NE(handleA, 0);
    EXPECT_NE(handleB, 0);
    EXPECT_NE(handleA, handleB);

    // Lists c before b, yet the walk must give b first, because b was already seen in the earlier
    // refresh.
    proc.setProcess(1, c + b);
    table.refresh();
    EXPECT_EQ(walkPaths(table), (std::vector<std::string>{"/lib/b.so", "/lib/c.so"}));
    EXPECT_EQ(table.handleOf({dev, 30}), 0);
    EXPECT_EQ(table.fileOf(handleA), nullptr);
    EXPECT_EQ(table.handleOf({dev, 10}), handleB);

    // a comes back with its handle and its place in the walk.
    proc.setProcess(1, c + b + a);
    table.refresh();
    // The maps text now ends with a, but a was first seen before the others and returns to the
    // front.
    EXPECT_EQ(walkPaths(table), (std::vector<std::string>{"/lib/a.so", "/lib/b.so", "/lib/c.so"}));
    EXPECT_EQ(table.handleOf({dev, 30}), handleA);
    ASSERT_TRUE(table.fileOf(handleA));
    EXPECT_EQ(table.fileOf(handleA)->path, "/lib/a.so");
    EXPECT_EQ(calls, 3); // each file classified once

    // The same file under a new path (renamed, or another link) is judged again and keeps its handle.
    proc.setProcess(1, FakeProcTree::line(dev, 30, "/lib/a-renamed.so") + b + c);
    table.refresh();
    // One more call than before: b and c are still at their known paths and are not judged again.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(table.handleOf({dev, 30}), handleA);
}

TEST(ModuleTableTest, FileIsFoundAfterLinksAndByPathWhenMapsShowsAnotherDevice) {
    FakeProcTree proc;
    const auto tool = proc.addFile("tool");
    const auto libc = proc.addFile("libc.so.6");
    const auto overlaid = proc.addFile("liboverlaid.so");
    const auto reused = proc.addFile("libreused.so"); // a new file where a deleted module's path was
    const std::uint64_t otherDevice = makedev(0, 0x99);
    // The overlaid library has its real path and inode but another device, so a lookup by device
    // and inode misses it. The last line has the path of a file that exists, but belongs to a
    // deleted file with inode 77.
    proc.setProcess(3,
                    FakeProcTree::line(tool) + FakeProcTree::line(libc) +
                        FakeProcTree::line(otherDevice, overlaid.inode, overlaid.path) +
                        FakeProcTree::line(otherDevice, 77, reused.path + " (deleted)"),
                    tool.path);
    const std::string link = fs::path(libc.path).parent_path() / "libc-link.so";
    fs::create_symlink(libc.path, link);
    ModuleTable table{ProcScanner(proc.procRoot())};
    table.refresh();

    EXPECT_EQ(table.handleOfFile(link), table.handleOf({libc.device, libc.inode}));
    // Checked apart from the equality above, which would also hold if both lookups gave 0.
    EXPECT_NE(table.handleOfFile(link), 0);
    EXPECT_EQ(table.handleOfFile(overlaid.path), table.handleOf({otherDevice, overlaid.inode}));
    EXPECT_NE(table.handleOfFile(overlaid.path), 0);
    EXPECT_NE(table.handleOf({otherDevice, 77}), 0);
    // The deleted module is loaded, as the check above shows, but the file now at its path is a
    // different one and must not be taken for it.
    EXPECT_EQ(table.handleOfFile(reused.path), 0);
    EXPECT_EQ(table.handleOfFile(link + ".missing"), 0);
}

TEST(ModuleTableTest, DeletedFilesAreJudgedThroughMapFilesOrTheFileNowAtTheirPath) {
    FakeProcTree proc;
    const auto tool = proc.addFile("tool");
    const auto viaMapFiles = proc.addFile("libgone.so");
    const auto replaced = proc.addFile("libupgraded.so"); // what now lies at the old path
    const auto textInMapFiles = proc.addFile("notes", "plain text\n");
    const auto elfNamesake = proc.addFile("libnamesake.so");
    const std::uint64_t dev = makedev(8, 1);
    // Four deleted files, each judged in another way. libgone.so is ELF through map_files;
    // libupgraded.so has no map_files entry here, so the ELF file now at its path decides;
    // libnothing.so has neither and is no module; libnamesake.so has text behind its map_files
    // entry, which outweighs the ELF file at its path.
    proc.setProcess(9,
                    FakeProcTree::line(tool) +
                        FakeProcTree::line(viaMapFiles.device, viaMapFiles.inode,
                                           "/gone/libgone.so (deleted)", "r-xp", 0x10000) +
                        FakeProcTree::line(dev, 1001, replaced.path + " (deleted)") +
                        FakeProcTree::line(dev, 1002, "/gone/libnothing.so (deleted)") +
                        FakeProcTree::line(dev, 1003, elfNamesake.path + " (deleted)", "r-xp", 0x20000),
                    tool.path);
    // An entry is named after the address range of its mapping, so it has to agree with the start
    // address 0x10000 given in the maps line above.
    proc.addMapFile(9, "10000-11000", viaMapFiles.path);
    proc.addMapFile(9, "20000-21000", textInMapFiles.path);
    ModuleTable table{ProcScanner(proc.procRoot())};
    table.refresh();

    EXPECT_EQ(walkPaths(table), (std::vector<std::string>{tool.path, "/gone/libgone.so (deleted)",
                                                          replaced.path + " (deleted)"}));
    const std::uint16_t gone = table.handleOf({viaMapFiles.device, viaMapFiles.inode});
    ASSERT_TRUE(table.fileOf(gone));
    EXPECT_TRUE(table.fileOf(gone)->deleted);
    ASSERT_TRUE(moduleAt(table, "/gone/libgone.so (deleted)"));
    EXPECT_EQ(moduleAt(table, "/gone/libgone.so (deleted)")->name, "libgone.so (deleted)");
    // Once judged, the answer stays when the map_files entry is gone.
    fs::remove_all(proc.procRoot() + "/9/map_files");
    // With the entry removed and nothing at /gone/libgone.so, judging the file again would find no
    // image. The unchanged handle shows that the earlier answer is still used.
    table.refresh();
    EXPECT_EQ(table.handleOf({viaMapFiles.device, viaMapFiles.inode}), gone);
}

TEST(ModuleTableTest, ExhaustedHandlesGoToTheModulesSeenLeastRecently) {
    FakeProcTree proc;
    int calls = 0;
    ModuleTable table{ProcScanner(proc.procRoot()), CountingClassifier{&calls}};
    // Has to match the "00:20" in the maps text below, since the lookups by device and inode would
    // otherwise find nothing.
    const std::uint64_t dev = makedev(0, 0x20);
    auto maps = [&](std::uint64_t from, std::uint64_t to, std::initializer_list<std::uint64_t> more) {
        std::string text;
        // Both ends of the range are included, hence the + 1. With inodes of five digits a line
        // has 23 + 5 + 4 + 5 + 1 = 38 characters, so 40 for each is enough to avoid growing the
        // text.
        text.reserve((to - from + 1 + more.size()) * 40);
        auto add = [&](std::uint64_t inode) {
            text += "1000-2000 r-xp 0 00:20 " + std::to_string(inode) + " /m/" + std::to_string(inode) + "\n";
        };
        for (std::uint64_t inode = from; inode <= to; ++inode)
            add(inode);
        for (std::uint64_t inode : more)
            add(inode);
        return text;
    };

    // One file for each 16-bit handle other than 0, so from here on a new module can get a handle
    // only from one that is no longer loaded.
    proc.setProcess(1, maps(1, 65535, {}));
    table.refresh();
    ASSERT_EQ(table.modules().size(), 65535u);
    std::set<std::uint16_t> handles;
    for (const ModuleEntry& module : table.modules())
        handles.insert(module.handle);
    EXPECT_EQ(handles.size(), 65535u);
    EXPECT_EQ(handles.count(0), 0u);
    const std::uint16_t first = table.handleOf({dev, 1});
    const std::uint16_t second = table.handleOf({dev, 2});

    proc.setProcess(1, maps(2, 65535, {})); // 1 is seen last in this refresh ...
    table.refresh();
    proc.setProcess(1, maps(3, 65535, {70001, 70002})); // ... 2 in this one
    table.refresh();
    // Inode 1 was last mapped at the first refresh and inode 2 at the second, so the first
    // newcomer takes over the handle of 1 and the next one that of 2.
    EXPECT_EQ(table.handleOf({dev, 70001}), first);
    EXPECT_EQ(table.handleOf({dev, 70002}), second);
    EXPECT_EQ(table.handleOf({dev, 1}), 0);
    // A newcomer inherits the handle but not the place of the former module: it goes to the end of
    // the walk.
    EXPECT_EQ(table.modules().back().path, "/m/70002");

    // Every handle belongs to a loaded module: the newcomer is left out until one is free.
    proc.setProcess(1, maps(3, 65535, {70001, 70002, 70003}));
    table.refresh();
    // Inodes 3 to 65535 are 65533 files, and with the three newcomers 65536, one more than there
    // are handles.
    EXPECT_EQ(table.modules().size(), 65535u);
    EXPECT_EQ(table.handleOf({dev, 70003}), 0);
    EXPECT_EQ(table.handleOf({dev, 70002}), second);
}

// Callback for dl_iterate_phdr: a result other than 0 ends the iteration, so the first match is
// kept. The prefix "libc.so" includes the dot so that libraries such as libcrypto.so do not match.
// Without a match the caller's string stays empty.
int findLibc(dl_phdr_info* info, std::size_t, void* data) {
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    if (fs::path(name).filename().string().starts_with("libc.so")) {
        *static_cast<std::string*>(data) = name;
        return 1;
    }
    return 0;
}

TEST(ModuleTableTest, LiveTableFindsThisProgramsLibcAndItsOwnTask) {
    std::string libc;
    ::dl_iterate_phdr(findLibc, &libc);
    if (libc.empty())
        GTEST_SKIP() << "this program is not linked against a shared libc";
    ModuleTable table{ProcScanner()};
    table.refresh();

    // The loader may know libc by a path through symbolic links, while maps shows the resolved
    // one, so the path is made canonical before the lookup.
    const ModuleEntry* module = moduleAt(table, fs::canonical(libc).string());
    ASSERT_TRUE(module) << libc;
    // Other processes on the machine may map the same libc, so the exact count is unknown; this
    // process alone makes it at least 1.
    EXPECT_GE(module->usage, 1);
    EXPECT_EQ(module->name, fs::canonical(libc).filename().string());

    const fs::path exe = fs::canonical("/proc/self/exe");
    const ModuleEntry* self = moduleAt(table, exe.string());
    ASSERT_TRUE(self);
    const std::string fileName = exe.filename().string();
    // A namesake elsewhere (another build's copy of this test program running now) makes one of the two
    // names unique with a number.
    const std::string base = fileName.substr(0, fileName.find('.'));
    // The " (" after the base name admits a numbered name such as "base (2)", but not a different,
    // longer name that merely begins the same way.
    EXPECT_TRUE(self->name == base || self->name.starts_with(base + " (")) << self->name;
    bool found = false;
    // Looks through all tasks instead of expecting a position or a count, because the real system
    // runs other processes as well.
    for (const TaskEntry& task : table.tasks())
        found = found || (task.module == self->handle && task.moduleName == self->name);
    EXPECT_TRUE(found);
}

} // namespace
} // namespace tambrix::platform::linuxos
