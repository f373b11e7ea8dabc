#include "platform/windows/launch/ModulePath.h"

#include "platform/windows/WideText.h"

#include <psapi.h>

#include <vector>

namespace tambrix::platform::windows {

std::wstring WithoutLongPathPrefix(std::wstring_view path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view local = L"\\\\?\\";
    if (path.substr(0, unc.size()) == unc)
        return L"\\\\" + std::wstring(path.substr(unc.size()));
    if (path.substr(0, local.size()) == local)
        return std::wstring(path.substr(local.size()));
    return std::wstring(path);
}

std::string FinalPathOf(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        // Too small a buffer gives the length it needs, its terminating zero included.
        if (length < buffer.size())
            return Narrow(WithoutLongPathPrefix(std::wstring_view(buffer.data(), length)));
        buffer.resize(length + 1);
    }
}

std::string DebuggeeImageName(HANDLE process, const void* address, bool unicode) {
    if (process == nullptr || address == nullptr)
        return {};
    const void* name = nullptr;
    SIZE_T got = 0;
    if (!::ReadProcessMemory(process, address, &name, sizeof name, &got) || got != sizeof name || !name)
        return {};
    // The name is read in pieces, since the end of its page may be the end of what can be read.
    const std::size_t unit = unicode ? 2 : 1;
    std::string bytes;
    const auto* at = static_cast<const char*>(name);
    for (std::size_t done = 0; done < 2 * MAX_PATH * unit; done += 64) {
        char piece[64];
        if (!::ReadProcessMemory(process, at + done, piece, sizeof piece, &got) || got == 0)
            break;
        bytes.append(piece, got);
        bool ended = false;
        for (std::size_t i = bytes.size() - got - (bytes.size() - got) % unit; i + unit <= bytes.size();
             i += unit)
            if (bytes[i] == 0 && (unit == 1 || bytes[i + 1] == 0)) {
                bytes.resize(i);
                ended = true;
                break;
            }
        if (ended)
            break;
    }
    if (!unicode) {
        std::wstring wide(bytes.size(), L'\0');
        const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                 wide.data(), static_cast<int>(wide.size()));
        wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        return Narrow(WithoutLongPathPrefix(wide));
    }
    std::wstring wide(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return Narrow(WithoutLongPathPrefix(wide));
}

std::string LoaderPathOf(HANDLE process, const void* base) {
    if (process == nullptr || base == nullptr)
        return {};
    std::vector<wchar_t> name(32768);
    const DWORD length = ::GetModuleFileNameExW(process, static_cast<HMODULE>(const_cast<void*>(base)),
                                                name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
        return {};
    return Narrow(WithoutLongPathPrefix(std::wstring_view(name.data(), length)));
}

} // namespace tambrix::platform::windows
