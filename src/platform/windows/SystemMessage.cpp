/*
 * Fetches the system's text for an error code and puts the subject into it, since the system is
 * told to leave inserts unfilled.
 */
#include "platform/windows/SystemMessage.h"

#include "platform/windows/WideText.h"

#include <windows.h>

namespace tambrix::platform::windows {

std::string SystemMessage(unsigned long error, std::string_view subject) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the address of the text.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "Error " + std::to_string(error);
    std::string text = Narrow(std::wstring_view(buffer, length));
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // The search resumes behind the inserted subject, so a subject that itself contains "%1" is
    // not replaced again without end. With "a.exe" put in at 0, it resumes at 5.
    for (std::string::size_type at = text.find("%1"); at != std::string::npos;
         at = text.find("%1", at + subject.size()))
        text.replace(at, 2, subject);
    return text;
}

} // namespace tambrix::platform::windows
