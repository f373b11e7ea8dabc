#include "shell/win32/Win32FileDialog.h"

#include "shell/win32/Win32Text.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace tambrix::shell::win32 {

namespace {

// The designed filter: its description and its pattern, each ended with a zero, and one more at the end.
constexpr wchar_t kProgramFilter[] = L"Programme (*.exe)\0*.EXE\0";
// Room for a path of the system's longest kind.
constexpr std::size_t kPathRoom = 32768;

std::wstring fullPathOf(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr));
    return full;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder that holds `path` ("C:\A\B" gives "C:\A", "C:\A" gives "C:\"), or the path itself at a root.
std::wstring parentOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return path;
    std::wstring parent = path.substr(0, cut);
    if (parent.size() == 2 && parent[1] == L':')
        parent += L'\\';
    return parent.empty() ? path.substr(0, 1) : parent;
}

std::wstring folderOf(const std::wstring& fieldPath) {
    std::wstring folder = fieldPath.empty() ? fullPathOf(L".") : parentOf(fullPathOf(fieldPath));
    while (!isFolder(folder)) {
        const std::wstring parent = parentOf(folder);
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// The first `limit` UTF-16 units of `text`, without half of a surrogate pair at the end.
std::wstring leftUnits(const std::wstring& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t length = limit;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

} // namespace

std::optional<std::string> BrowseForProgramFile(HWND owner, const std::string& fieldPath) {
    const std::wstring field = ToUtf16(fieldPath);
    const std::wstring folder = folderOf(field);
    std::wstring name;
    if (const std::wstring cut = leftUnits(field, kBrowseNameLimit); !cut.empty()) {
        const std::wstring full = fullPathOf(cut);
        if (parentOf(full) == folder)
            name = full.substr(full.find_last_of(L"\\/") + 1);
    }

    std::vector<wchar_t> file(kPathRoom, L'\0');
    name.copy(file.data(), std::min(name.size(), kPathRoom - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kProgramFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    BOOL chosen = ::GetOpenFileNameW(&dialog);
    if (!chosen && ::CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
        // A name the dialog does not take (one cut in the middle, say) leaves the name field empty.
        file.assign(kPathRoom, L'\0');
        chosen = ::GetOpenFileNameW(&dialog);
    }
    if (!chosen)
        return std::nullopt;
    return FromUtf16(file.data());
}

} // namespace tambrix::shell::win32
