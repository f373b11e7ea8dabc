/*
 * Checks that a bare program name resolves to its full path and that other names come back
 * unchanged.
 */
#include "platform/windows/ProgramOnPath.h"

#include "platform/windows/PathKey.h"
#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace tambrix::platform::windows;

TEST(WindowsProgramOnPath, BareNamesAreSearchedOthersTakenAsTheyStand) {
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const std::string cmd = Narrow(std::wstring_view(system, length)) + "\\cmd.exe";
    EXPECT_EQ(PathKey(ProgramOnPath("cmd")), PathKey(cmd));
    EXPECT_EQ(PathKey(ProgramOnPath("CMD.EXE")), PathKey(cmd));
    // A name that is not found, has a folder or drive, or is empty is returned as given, without
    // an error.
    for (const char* asItStands : {"tambrix-no-such-program", "bin\\cmd", "C:cmd", "./cmd", ""}) {
        SCOPED_TRACE(asItStands);
        EXPECT_EQ(ProgramOnPath(asItStands), asItStands);
    }
}
