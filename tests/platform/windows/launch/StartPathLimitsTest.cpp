/*
 * Checks through a table of rows where RequireStartablePaths draws its limits for the program path
 * and for the start directory, taking for each the longest accepted length and one character more.
 */
#include "platform/windows/launch/StartPathLimits.h"

#include "platform/ProgramStartError.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::platform::windows {
namespace {

TEST(RequireStartablePaths, RefusesAProgramOrStartDirectoryBeyondTheSystemsLimits) {
    // "C:\" takes up three characters, so this text is exactly kLongestStartDirectory long. A
    // closing backslash added to it is still accepted, any other character is one too many.
    const std::wstring folder = L"C:\\" + std::wstring(kLongestStartDirectory - 3, L'a');
    struct Row {
        const char* name;
        std::wstring program;
        std::wstring directory;
        bool refused;
    };
    const Row rows[] = {
        {"our own directory", L"C:\\prog.exe", L"", false},
        {"a drive's root", L"C:\\prog.exe", L"C:\\", false},
        {"the longest directory, with its backslash", L"C:\\prog.exe", folder + L"\\", false},
        {"a directory one longer", L"C:\\prog.exe", folder + L"a", true},
        {"the longest program path", std::wstring(kLongestProgramPath, L'p'), L"", false},
        {"a program path one longer", std::wstring(kLongestProgramPath + 1, L'p'), L"", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.refused)
            EXPECT_THROW(RequireStartablePaths(row.program, row.directory), ProgramStartError);
        else
            EXPECT_NO_THROW(RequireStartablePaths(row.program, row.directory));
    }
}

} // namespace
} // namespace tambrix::platform::windows
