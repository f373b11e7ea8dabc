/*
 * Checks what the Linux back end reports about modules, tasks, packages, digests and settings,
 * without touching the real system. The fixture lays out a small dpkg database and a WIN.INI in a
 * temporary directory and passes their paths on through LinuxOptions, next to the root of a fake
 * /proc. A typical test first describes processes by their maps lines and executable, then builds
 * a LinuxServices on those options and compares its answers. Walks are turned into lines of text
 * so that a whole walk can be compared at once. Back ends built from the same options share one
 * cache directory, which lets a test follow results from one back end to the next.
 */
#include "platform/linux/LinuxServices.h"

#include "platform/linux/packages/PackageVersionData.h"
#include "support/FakeProcTree.h"
#include "support/TempDirectory.h"
#include "support/WalkRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/sysmacros.h>

namespace tambrix::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using testing::FakeProcTree;

// Must agree with the package stanza that the fixture writes to dpkg/status: name, architecture
// and version are compared with what the back end reads from there.
const PackageFacts LibUi{"libui2", "amd64", "2.4-1"};

// The back end on a fake /proc, with its package database, cache and profile in a directory of their own.
// The dpkg database knows one package, LibUi, that owns the file `owned`.
class LinuxServicesTest : public ::testing::Test {
protected:
    // The body runs after all members are initialised, so `owned` already has its path here
    // although the members are declared further down.
    LinuxServicesTest() {
        m_files.write("dpkg/status", "Package: libui2\nStatus: install ok installed\nArchitecture: amd64\n"
                                     "Version: 2.4-1\n\n");
        // This one line makes libui2 the owner of `owned`; the other fixture files are in no list
        // and so belong to no package.
        m_files.write("dpkg/info/libui2:amd64.list", owned.path + "\n");
        m_files.write("profile/WIN.INI", "[intl]\nsShortDate=dd.MM.yy\nsDate=.\n");
    }

    // Builds a fresh copy on each call, so a test can change one field for a single back end. The
    // paths stay the same within a test, and the fixture itself puts nothing into the cache
    // directory.
    LinuxOptions options() const {
        LinuxOptions options;
        options.procRoot = proc.procRoot();
        options.dpkgRoot = (m_files.path() / "dpkg").string();
        options.cacheDirectory = (m_files.path() / "cache").string();
        options.profileDirectory = (m_files.path() / "profile").string();
        return options;
    }

    // Replaces the database's file list of libui2 (and writes its md5sums).
    void writeDpkgFiles(const std::string& list, const std::string& md5sums) const {
        // The path of `owned` goes in again because the whole list is replaced; without it libui2
        // would lose that file.
        m_files.write("dpkg/info/libui2:amd64.list", owned.path + "\n" + list);
        m_files.write("dpkg/info/libui2:amd64.md5sums", md5sums);
    }

    // Has to stay ahead of the files below: members are initialised in the order of their
    // declaration, and each file is made by this tree.
    FakeProcTree proc;
    const FakeProcTree::File editor = proc.addFile("editor.bin");
    const FakeProcTree::File libc = proc.addFile("libc.so.6");
    const FakeProcTree::File owned = proc.addFile("libui.so.2");
    // Given text as content, unlike the files above, so that a process can map a file that is not
    // a module.
    const FakeProcTree::File notes = proc.addFile("notes.txt", "plain text\n");

private:
    const testing::TempDirectory m_files;
};

// "handle name usage path" for each module of a walk, in walk order.
std::vector<std::string> modulesOf(SystemServices& services) {
    // The handle comes first so that a test can cut it off at the first blank. Names may hold
    // blanks themselves, as "libui.so.2 (deleted)" does.
    std::vector<std::string> lines;
    for (const ModuleEntry& module : testing::WalkedModules(services))
        lines.push_back(std::to_string(module.handle) + " " + module.name + " " +
                        std::to_string(module.usage) + " " + module.path);
    return lines;
}

// "module name" for each task of a walk, in walk order.
std::vector<std::string> tasksOf(SystemServices& services) {
    std::vector<std::string> lines;
    for (const TaskEntry& task : testing::WalkedTasks(services))
        lines.push_back(std::to_string(task.module) + " " + task.moduleName);
    return lines;
}

TEST_F(LinuxServicesTest, WalksTheModulesAndTasksOfTheFixture) {
    // Together with process 101 this sets the usage counts expected below: editor and libc are
    // mapped by both processes and count 2, libui by this one alone and counts 1.
    proc.setProcess(100,
                    FakeProcTree::line(editor) + FakeProcTree::line(libc) + FakeProcTree::line(owned) +
                        FakeProcTree::line(notes),
                    editor.path);
    proc.setProcess(101, FakeProcTree::line(editor) + FakeProcTree::line(libc), editor.path);
    proc.setProcess(2, ""); // a kernel thread: no maps, no executable
    LinuxServices services(options());

    const std::vector<std::string> modules = modulesOf(services);
    ASSERT_EQ(modules.size(), 3u) << "the text file is no module";
    // The handle is read from the walk instead of being fixed here, then used to check that both
    // tasks refer to the same module.
    const std::string editorHandle = modules[0].substr(0, modules[0].find(' '));
    EXPECT_EQ(modules[0], editorHandle + " editor 2 " + editor.path);
    // The searched text begins with the blank after the handle, so any handle passes while name,
    // usage and path must match.
    EXPECT_NE(modules[1].find(" libc.so.6 2 " + libc.path), std::string::npos) << modules[1];
    EXPECT_NE(modules[2].find(" libui.so.2 1 " + owned.path), std::string::npos) << modules[2];
    // Two processes run the editor, which gives two equal lines; process 2 has no executable and
    // adds no task.
    EXPECT_EQ(tasksOf(services),
              (std::vector<std::string>{editorHandle + " editor", editorHandle + " editor"}));
    EXPECT_EQ(modulesOf(services), modules) << "the order and the handles are stable";
}

// A later back end takes the kinds that an earlier one judged from the cache file, but only for files that
// are still the same: one rewritten in place (same device and inode) is judged again.
TEST_F(LinuxServicesTest, KindsJudgedByAnEarlierBackEndHoldOnlyForUnchangedFiles) {
    proc.setProcess(100, FakeProcTree::line(editor) + FakeProcTree::line(libc), editor.path);
    std::vector<std::string> first;
    {
        LinuxServices services(options());
        first = modulesOf(services);
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(fs::exists(options().cacheDirectory + "/" + KindCacheFileName));
    {
        LinuxServices services(options());
        EXPECT_EQ(modulesOf(services), first);
    }
    // Truncating keeps the inode, so the maps line of process 100 still points to this file and
    // only its content and file data change. Writing a new file and renaming it over the old one
    // would test another case.
    std::ofstream(libc.path, std::ios::binary | std::ios::trunc) << "plain text now\n";
    LinuxServices services(options());
    // Now that libc is text, only the editor is left, and with the same line as before, handle
    // included.
    EXPECT_EQ(modulesOf(services), std::vector<std::string>{first[0]});
}

TEST_F(LinuxServicesTest, AnUnwritableCacheDirectoryChangesNoResult) {
    proc.setProcess(100, FakeProcTree::line(editor) + FakeProcTree::line(owned), editor.path);
    LinuxOptions blocked = options();
    blocked.cacheDirectory = editor.path + "/cache"; // below a regular file: never made
    std::vector<std::string> modules;
    {
        LinuxServices services(blocked);
        modules = modulesOf(services);
        EXPECT_EQ(services.moduleHandleOf(editor.path), 1);
        EXPECT_EQ(modulesOf(services), modules);
        EXPECT_FALSE(services.versionData(owned.path).empty());
    }
    // A back end with a usable cache directory must give the same lines, which shows that the
    // blocked one lost nothing.
    LinuxServices services(options());
    EXPECT_EQ(modulesOf(services), modules);
}

TEST_F(LinuxServicesTest, HandleAndUsageLookAtTheLiveFixture) {
    proc.setProcess(100, FakeProcTree::line(editor) + FakeProcTree::line(libc), editor.path);
    proc.setProcess(101, FakeProcTree::line(editor) + FakeProcTree::line(libc), editor.path);
    LinuxServices services(options());
    const fs::path link = fs::path(editor.path).parent_path() / "editor-link";
    fs::create_symlink(editor.path, link);

    // Asked without a module walk before it: the handle does not depend on an earlier modulesOf.
    const std::uint16_t handle = services.moduleHandleOf(editor.path);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(services.moduleHandleOf(link.string()), handle) << "by the file behind the link";
    EXPECT_EQ(services.moduleHandleOf(libc.path), 0) << "mapped, but no process's executable";
    EXPECT_EQ(services.moduleHandleOf(notes.path), 0);
    EXPECT_EQ(services.moduleHandleOf(editor.path + ".missing"), 0);
    EXPECT_EQ(services.moduleUsage(handle), 2);

    // The same back end must notice processes that end: usage goes from 2 to 1 to 0, and with the
    // last process the path loses its handle too.
    proc.removeProcess(101);
    EXPECT_EQ(services.moduleUsage(handle), 1);
    proc.removeProcess(100);
    EXPECT_EQ(services.moduleUsage(handle), 0);
    EXPECT_EQ(services.moduleHandleOf(editor.path), 0);
}

TEST_F(LinuxServicesTest, ChosenProcessesAloneMakeTheModuleWalkAndNoTasks) {
    proc.setProcess(100, FakeProcTree::line(editor) + FakeProcTree::line(libc), editor.path);
    proc.setProcess(101, FakeProcTree::line(editor) + FakeProcTree::line(owned), editor.path);
    LinuxOptions chosen = options();
    // Process 100 maps the editor as well, yet the editor's usage is 1 below and libc is missing,
    // because only the maps of 101 count.
    chosen.processes = {101};
    LinuxServices services(chosen);

    const std::vector<std::string> modules = modulesOf(services);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_NE(modules[0].find(" editor 1 " + editor.path), std::string::npos) << modules[0];
    EXPECT_NE(modules[1].find(" libui.so.2 1 " + owned.path), std::string::npos) << modules[1];
    EXPECT_TRUE(tasksOf(services).empty());
}

TEST_F(LinuxServicesTest, VersionDataAndExistenceFollowTheFile) {
    // Added without content of its own, which makes it an ELF file, and named in no package list.
    const FakeProcTree::File unowned = proc.addFile("libnobody.so.1");
    proc.setProcess(100, FakeProcTree::line(editor) + FakeProcTree::line(owned), editor.path);
    LinuxServices services(options());
    modulesOf(services);

    EXPECT_EQ(services.packageOf(owned.path), LibUi);
    EXPECT_EQ(services.versionData(owned.path), MakePackageVersionData(LibUi));
    EXPECT_TRUE(services.versionData(unowned.path).empty()) << "an ELF file of no package";
    EXPECT_TRUE(services.versionData(notes.path).empty()) << "neither ELF nor a Windows image";
    EXPECT_TRUE(services.versionData(editor.path + ".missing").empty());
    EXPECT_TRUE(services.fileExists(owned.path));
    EXPECT_FALSE(services.fileExists(editor.path + ".missing"));
    // The folder exists, but a directory does not count as a file.
    EXPECT_FALSE(services.fileExists(fs::path(owned.path).parent_path().string()));
}

TEST_F(LinuxServicesTest, AFileThatIsNotWhatItsPackageShippedIsFoundByItsDigest) {
    // libui2 shipped libabc.so.1 with the content "abc", and lists it through a link to its folder (the
    // /usr-merged spelling); libabc2.so.1 it shipped as "abc" too, but it holds "abd" now.
    const FakeProcTree::File shipped = proc.addFile("libabc.so.1", "abc");
    const FakeProcTree::File changed = proc.addFile("libabc2.so.1", "abd");
    const fs::path folder = fs::path(shipped.path).parent_path();
    // Lies beside the folder and points to it, so merged/libabc.so.1 and shipped.path are two
    // spellings of one file.
    const fs::path link = folder.parent_path() / "merged";
    fs::create_directory_symlink(folder, link);
    // The file list names both files by their real paths, while the digest of libabc.so.1 is
    // recorded under the link. The leading slash is cut off because md5sums holds paths relative
    // to the root.
    writeDpkgFiles(shipped.path + "\n" + changed.path + "\n",
                   "900150983cd24fb0d6963f7d28e17f72  " + (link / "libabc.so.1").string().substr(1) + "\n" +
                       "900150983cd24fb0d6963f7d28e17f72  " + changed.path.substr(1) + "\n");
    proc.setProcess(100,
                    FakeProcTree::line(editor) + FakeProcTree::line(shipped) + FakeProcTree::line(changed),
                    editor.path);
    LinuxServices services(options());
    modulesOf(services);

    EXPECT_TRUE(services.hasFileDigests());
    // This digest has 64 hex digits and those in md5sums have 32, so the two texts cannot be
    // compared with each other directly.
    EXPECT_EQ(services.fileDigest(shipped.path),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(services.differsFromPackage(shipped.path));
    EXPECT_TRUE(services.differsFromPackage(changed.path));
    EXPECT_FALSE(services.differsFromPackage(editor.path)) << "no package owns it";
    EXPECT_FALSE(services.differsFromPackage(owned.path)) << "the package recorded no digest for it";
    EXPECT_EQ(services.fileDigest(editor.path + ".missing"), std::nullopt);
    const auto machine = services.machineName();
    // Stops the test here if there is no value, since the next line reads through it.
    ASSERT_TRUE(machine);
    EXPECT_FALSE(machine->host.empty());
}

TEST_F(LinuxServicesTest, ADeletedFileIsItsOwnModuleWithTheFactsOfTheMappedFile) {
    // Two processes map a deleted copy of libui (one that can still be read through map_files, one that
    // cannot), a third the file of the package that now lies at its path.
    const std::uint64_t device = makedev(8, 1);
    // Stands for the content of the deleted file. The ELF header makes it a module, and the added
    // text gives it a digest other than that of the new file.
    const FakeProcTree::File oldCopy = proc.addFile("libui.so.2.old", FakeProcTree::ElfHeader + "old copy");
    // Carries the device and inode of the old copy but the path of the new file, with the "
    // (deleted)" that the kernel appends. Only these tell the mapping apart from that of process
    // 102.
    proc.setProcess(100,
                    FakeProcTree::line(editor) + FakeProcTree::line(oldCopy.device, oldCopy.inode,
                                                                    owned.path + " (deleted)", "r-xp",
                                                                    0x10000),
                    editor.path);
    // The name is the address range in hex and has to start at the 0x10000 given in the maps line
    // above, as entries of map_files are named by range.
    proc.addMapFile(100, "10000-11000", oldCopy.path);
    // No map file is added for this mapping, so its content cannot be reached; it is still listed
    // as a module.
    proc.setProcess(101,
                    FakeProcTree::line(editor) + FakeProcTree::line(device, 4242, libc.path + " (deleted)"),
                    editor.path);
    proc.setProcess(102, FakeProcTree::line(editor) + FakeProcTree::line(owned), editor.path);
    LinuxServices services(options());
    const std::vector<std::string> modules = modulesOf(services);
    // The editor, the two deleted files and the new libui: one path with two different files
    // behind it gives two modules.
    ASSERT_EQ(modules.size(), 4u);
    const std::string replaced = owned.path + " (deleted)";
    EXPECT_NE(modules[1].find(" libui.so.2 (deleted) 1 " + replaced), std::string::npos) << modules[1];
    EXPECT_NE(modules[2].find(" libc.so.6 (deleted) 1 " + libc.path + " (deleted)"), std::string::npos)
        << modules[2];
    EXPECT_NE(modules[3].find(" libui.so.2 1 " + owned.path), std::string::npos) << modules[3];

    // The deleted copy: its own size, no package version (the package's version is the new file's).
    EXPECT_TRUE(services.isReplacedFile(replaced));
    // An assertion, because the next line uses the opened file without checking it.
    ASSERT_TRUE(services.fileExists(replaced));
    EXPECT_EQ(services.openForReading(replaced)->length(),
              static_cast<std::int64_t>(fs::file_size(oldCopy.path)));
    EXPECT_TRUE(services.versionData(replaced).empty());
    EXPECT_EQ(services.fileDigest(replaced), services.fileDigest(oldCopy.path)) << "of the mapped copy";
    EXPECT_NE(services.fileDigest(replaced), services.fileDigest(owned.path));
    EXPECT_FALSE(services.differsFromPackage(replaced));
    EXPECT_FALSE(services.fileExists(libc.path + " (deleted)")) << "its mapping cannot be opened";
    // The new file answers as before.
    EXPECT_FALSE(services.isReplacedFile(owned.path));
    EXPECT_TRUE(services.fileExists(owned.path));
    EXPECT_EQ(services.versionData(owned.path), MakePackageVersionData(LibUi));
}

TEST_F(LinuxServicesTest, ProfileDirectoryAndIntlSettingsComeFromTheOptions) {
    LinuxServices services(options());
    EXPECT_EQ(services.profileDirectory(), options().profileDirectory);
    const IntlSection intl = services.intlSection();
    // Exactly the two keys of the fixture's WIN.INI: no defaults are added for the missing ones.
    EXPECT_EQ(intl.size(), 2u);
    // Written as sShortDate in the file, so this also checks that keys are found whatever their
    // case.
    EXPECT_EQ(intl.at("sshortdate"), "dd.MM.yy");
    EXPECT_EQ(intl.at("sDate"), ".");
    EXPECT_EQ(services.textEncoding(), TextEncoding::Utf8);
    EXPECT_EQ(services.currentDrive(), 0);
}

} // namespace
} // namespace tambrix::platform::linuxos
