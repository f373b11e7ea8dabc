#include "platform/windows/launch/StartPathLimits.h"

#include "platform/ProgramStartError.h"
#include "platform/windows/SystemMessage.h"

namespace tambrix::platform::windows {

void RequireStartablePaths(const std::wstring& program, const std::wstring& directory) {
    // A directory's backslash at its end does not count, a drive's root ("C:\") keeps it.
    const bool endsInBackslash = directory.size() > 3 && directory.back() == L'\\';
    const std::size_t directoryLength = directory.size() - (endsInBackslash ? 1 : 0);
    if (program.size() > kLongestProgramPath || directoryLength > kLongestStartDirectory)
        throw ProgramStartError::system(SystemMessage(ERROR_FILENAME_EXCED_RANGE));
}

} // namespace tambrix::platform::windows
