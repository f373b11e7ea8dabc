#include "platform/windows/ModuleTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace tambrix::platform;
using namespace tambrix::platform::windows;
using ::testing::ElementsAre;

namespace {

ProcessModules process(std::uint32_t pid, std::vector<std::string> modules) {
    return {pid, modules.front(), std::move(modules)};
}

std::map<std::string, ModuleEntry> byName(const ModuleTable& table) {
    std::map<std::string, ModuleEntry> modules;
    for (const ModuleEntry& module : table.modules())
        modules[module.name] = module;
    return modules;
}

std::vector<std::string> names(const ModuleTable& table) {
    std::vector<std::string> result;
    for (const ModuleEntry& module : table.modules())
        result.push_back(module.name);
    return result;
}

std::vector<std::string> taskNames(const ModuleTable& table) {
    std::vector<std::string> result;
    for (const TaskEntry& task : table.tasks())
        result.push_back(task.moduleName);
    return result;
}

} // namespace

TEST(WindowsModuleTable, OneModulePerFileWithUsageByProcessAndExecutablesNamedWithoutExtension) {
    ModuleTable table;
    table.refresh({
        process(8, {"C:\\Windows\\notepad.exe", "C:\\Windows\\System32\\KERNEL32.DLL",
                    "C:\\Windows\\System32\\kernel32.dll"}), // listed twice: counts once
        process(4, {"C:\\Apps\\tool.v2.exe", "c:\\windows\\system32\\Kernel32.dll"}),
    });
    const auto modules = byName(table);
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules.at("notepad").usage, 1);
    EXPECT_EQ(modules.at("notepad").path, "C:\\Windows\\notepad.exe");
    EXPECT_EQ(modules.at("tool").usage, 1);
    EXPECT_EQ(modules.at("KERNEL32.DLL").usage, 2);
    EXPECT_EQ(table.usageOf(modules.at("KERNEL32.DLL").handle), 2);
    EXPECT_EQ(table.handleOfPath("C:/WINDOWS/system32/kernel32.DLL"), modules.at("KERNEL32.DLL").handle);
    EXPECT_EQ(table.handleOfPath("C:\\Windows\\System32\\user32.dll"), 0);
    // Tasks by ascending process id.
    EXPECT_THAT(taskNames(table), ElementsAre("tool", "notepad"));
}

TEST(WindowsModuleTable, HandlesOrderAndNamesStayWhileLoadedAndNamesakesOfOtherFilesAreNumbered) {
    ModuleTable table;
    table.refresh({process(1, {"C:\\a\\app.exe", "C:\\a\\zlib.dll"})});
    const ModuleEntry first = byName(table).at("zlib.dll");
    EXPECT_NE(first.handle, 0);

    // A namesake from another directory comes later: it is numbered, the first keeps its name and handle.
    table.refresh({process(2, {"C:\\b\\other.exe", "C:\\b\\ZLIB.DLL"}),
                   process(1, {"C:\\a\\app.exe", "C:\\a\\zlib.dll"})});
    auto modules = byName(table);
    EXPECT_EQ(modules.at("zlib.dll").handle, first.handle);
    EXPECT_EQ(modules.at("ZLIB.DLL (2)").path, "C:\\b\\ZLIB.DLL");
    EXPECT_THAT(names(table),
                ElementsAre("app", "zlib.dll", "other", "ZLIB.DLL (2)")); // order of first sight

    // Once the first file is gone, its name may go to the other file only when that is named anew; a file
    // that stays loaded keeps what it has.
    table.refresh({process(2, {"C:\\b\\other.exe", "C:\\b\\ZLIB.DLL"})});
    EXPECT_THAT(names(table), ElementsAre("other", "ZLIB.DLL (2)"));
    EXPECT_EQ(table.usageOf(first.handle), 0);
    EXPECT_EQ(table.handleOfPath("C:\\a\\zlib.dll"), 0);

    // A file that comes back keeps its handle for the table's life.
    table.refresh({process(3, {"C:\\a\\app.exe", "C:\\a\\zlib.dll"})});
    EXPECT_EQ(byName(table).at("zlib.dll").handle, first.handle);
}

TEST(WindowsModuleTable, ProgramProcessesAddToUsageAndTheirExecutablesAreNoOtherTask) {
    ModuleTable table;
    const std::vector<ProcessModules> before = {
        process(10, {"C:\\Windows\\explorer.exe", "C:\\Windows\\System32\\kernel32.dll"}),
        process(11, {"C:\\Tools\\edit.exe", "C:\\Windows\\System32\\kernel32.dll"}),
    };
    const std::vector<ProcessModules> program = {
        process(20, {"C:\\Tools\\edit.exe", "C:\\Windows\\System32\\kernel32.dll", "C:\\Tools\\spell.dll"}),
        process(21, {"C:\\Tools\\helper.exe", "C:\\Tools\\spell.dll"}),
    };
    table.refresh(before, program);
    const auto modules = byName(table);
    EXPECT_EQ(modules.at("kernel32.dll").usage, 3);
    EXPECT_EQ(modules.at("spell.dll").usage, 2);
    EXPECT_EQ(modules.at("edit").usage, 2);
    // edit.exe is the program's, also where another process ran it before.
    EXPECT_THAT(taskNames(table), ElementsAre("explorer"));
}

TEST(WindowsModuleTable, OnceEveryHandleIsGivenNewFilesTakeThoseOfFilesNoLongerLoaded) {
    ModuleTable table;
    std::vector<std::string> many = {"C:\\a\\host.exe"};
    for (int i = 1; i < 65535; ++i)
        many.push_back("C:\\lib\\m" + std::to_string(i) + ".dll");
    table.refresh({process(1, many)});
    ASSERT_EQ(table.modules().size(), 65535u);
    const std::uint16_t kept = table.handleOfPath("C:\\lib\\m7.dll");
    const std::uint16_t host = table.handleOfPath("C:\\a\\host.exe");

    // Every handle is in use: a further file is left out of the walk.
    std::vector<std::string> more = many;
    more.push_back("C:\\lib\\extra.dll");
    table.refresh({process(1, more)});
    EXPECT_EQ(table.modules().size(), 65535u);
    EXPECT_EQ(table.handleOfPath("C:\\lib\\extra.dll"), 0);

    // With most files gone, the new file gets a free handle; the one still loaded keeps its own, also when
    // the new file comes first in the list.
    table.refresh({process(1, {"C:\\a\\host.exe", "C:\\lib\\extra.dll", "C:\\lib\\m7.dll"})});
    const std::uint16_t extra = table.handleOfPath("C:\\lib\\extra.dll");
    EXPECT_NE(extra, 0);
    EXPECT_NE(extra, kept);
    EXPECT_EQ(table.handleOfPath("C:\\lib\\m7.dll"), kept);
    EXPECT_EQ(table.handleOfPath("C:\\a\\host.exe"), host);
    const auto modules = byName(table);
    EXPECT_EQ(modules.at("extra.dll").handle, extra);
    EXPECT_EQ(modules.at("m7.dll").handle, kept);
}
