// The whole-file reads that base/FileContent.h declares, with wide-character calls: a path is UTF-8 in the
// program, and the narrow calls of the C run-time library would take it in the ANSI code page instead, so
// that a name outside it ("C:\Prüfung\测试") could never be opened.
#include "base/FileContent.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <cerrno>

namespace tambrix {

namespace {

using platform::windows::UniqueHandle;
using platform::windows::Widen;

// The error number (errno) that says what a failed file call's Win32 error code says, so that the words
// of FileContentProblem are those of the other systems.
int errorNumberOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

Unexpected<FileProblem> lastError() {
    return FileError(errorNumberOf(::GetLastError()));
}

// The file at `path` opened for reading, others free to read, write and delete it meanwhile.
UniqueHandle openForReading(const std::wstring& path) {
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Every byte of the open file, at most `limit` of them.
FileContent readAll(HANDLE file, std::uint64_t limit) {
    std::string bytes;
    char buffer[65536];
    while (true) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return lastError();
        if (got == 0)
            return bytes;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + got > limit)
            return FileRefused(FileRefusal::TooLarge);
        bytes.append(buffer, got);
    }
}

} // namespace

FileContent ReadFileContent(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return FileError(ENOENT);
    const UniqueHandle file = openForReading(wide);
    if (!file)
        return lastError();
    return readAll(file.get(), UINT64_MAX);
}

FileContent ReadRegularFile(const std::string& path, std::uint64_t limit) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return FileError(ENOENT);
    // A directory cannot be opened as a file; it is named as what it is.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileError(EISDIR);
    const UniqueHandle file = openForReading(wide);
    if (!file)
        return lastError();
    // A console, a pipe or a device (CON, NUL, \\.\pipe\...) could block or never end.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return FileRefused(FileRefusal::NotRegularFile);
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!::GetFileInformationByHandle(file.get(), &facts))
        return lastError();
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FileError(EISDIR);
    const std::uint64_t size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    if (size > limit)
        return FileRefused(FileRefusal::TooLarge);
    return readAll(file.get(), limit);
}

} // namespace tambrix
