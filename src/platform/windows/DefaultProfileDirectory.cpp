#include "platform/kit/DefaultProfileDirectory.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

namespace tambrix::platform {

namespace {

struct CoTaskMemFreer {
    void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

} // namespace

std::string kit::DefaultProfileDirectory() {
    // %APPDATA% as the user's environment has it (a test or a portable setup may point it elsewhere), else
    // the folder it normally names.
    if (const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0); length > 1) {
        std::wstring value(length, L'\0');
        if (const DWORD written = ::GetEnvironmentVariableW(L"APPDATA", value.data(), length);
            written < length) {
            value.resize(written);
            return windows::Narrow(value) + "\\Tambrix";
        }
    }
    wchar_t* found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &found);
    const std::unique_ptr<wchar_t, CoTaskMemFreer> folder(found);
    if (FAILED(result) || !folder)
        return ".\\Tambrix";
    return windows::Narrow(folder.get()) + "\\Tambrix";
}

} // namespace tambrix::platform
