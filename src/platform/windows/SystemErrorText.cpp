/*
 * Fetches the system's text for an error code and trims its end, with the bare number as the
 * fallback.
 */
#include "platform/windows/SystemErrorText.h"

#include "platform/windows/WideText.h"

namespace tambrix::platform::windows {

std::string SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    // No insert arguments are passed, so FORMAT_MESSAGE_IGNORE_INSERTS is needed; the system
    // allocates the buffer, which LocalFree must release.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    return wide.empty() ? "error " + std::to_string(error) : Narrow(wide);
}

} // namespace tambrix::platform::windows
