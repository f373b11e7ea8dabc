// What the Windows programs open for the window while the window itself is not part of the build: a message
// box that says so and points to the command, which is complete.
#include "shell/win32/WindowApplication.h"

#include <windows.h>

namespace tambrix::shell::win32 {

int RunWindow(const std::optional<std::string>& /*worldFile*/, int /*showCommand*/) {
    ::MessageBoxW(nullptr,
                  L"This Tambrix build has no window yet.\n\nThe command is complete: run tambrix --help in "
                  L"a Command Prompt or PowerShell.",
                  L"Tambrix", MB_OK | MB_ICONINFORMATION);
    return 2;
}

} // namespace tambrix::shell::win32
