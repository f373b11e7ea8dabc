/*
 * Reads small settings files whole and updates them by replacement. An update takes the lock,
 * reads the current text, passes it to the caller's change function, writes the result to a
 * temporary file and moves that over the target. Two helper classes tie the lock and the temporary
 * file to the scope of update, so each of its early returns cleans up. The lock must come before
 * the read, or another process's update could be lost in between.
 */
#include "platform/windows/WindowsProfileStore.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tambrix::platform::windows {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The whole content of an open disk file of at most `limit` bytes; nullopt otherwise.
std::optional<std::string> readAll(HANDLE file, std::size_t limit) {
    LARGE_INTEGER size{};
    // The limit is tested before memory is reserved for the content.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > limit)
        return std::nullopt;
    std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD got = 0;
        if (!::ReadFile(file, content.data() + done, static_cast<DWORD>(content.size() - done), &got,
                        nullptr))
            return std::nullopt;
        if (got == 0)
            break; // it shrank meanwhile
        done += got;
    }
    content.resize(done);
    return content;
}

// Chunks of at most 1 GiB keep each count within a DWORD. A write that succeeds with 0 bytes
// counts as failure, since the loop would otherwise never end. Empty content writes nothing and
// succeeds.
bool writeAll(HANDLE file, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        if (!::WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Holds the lock file of a settings file while it lives (when it could be had in time).
class FileLock {
public:
    // Share mode 0 makes the open itself the lock: a second opener gets ERROR_SHARING_VIOLATION
    // and tries again every 5 ms for up to 2 s. Other errors end the wait at once. The constructor
    // does not report whether the lock was had, and update goes on either way.
    explicit FileLock(const std::wstring& target) {
        using namespace std::chrono_literals;
        const std::wstring lockPath = target + L".lock";
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            m_handle.reset(::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                         nullptr));
            // GetLastError still belongs to CreateFileW here: reset() had no valid handle to
            // close, so it made no Win32 call in between.
            if (m_handle.valid() || ::GetLastError() != ERROR_SHARING_VIOLATION ||
                std::chrono::steady_clock::now() >= giveUp)
                return;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    UniqueHandle m_handle;
};

// A temporary file beside the target, removed unless it was put in the target's place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& directory) {
        wchar_t name[MAX_PATH + 1] = {};
        // With 0 as its number GetTempFileNameW creates the file to reserve the name, which is why
        // the open below uses TRUNCATE_EXISTING. If it fails, m_path stays empty and nothing is
        // deleted later.
        if (::GetTempFileNameW(directory.c_str(), L"tbx", 0, name) == 0)
            return;
        m_path = name;
        m_handle.reset(::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    ~TemporaryFile() {
        // The handle shares nothing, so the file must be closed before it can be deleted. For the
        // same reason update closes it before the replacement.
        m_handle.reset();
        if (!m_path.empty())
            ::DeleteFileW(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    HANDLE handle() const { return m_handle.get(); }
    bool valid() const { return m_handle.valid(); }
    const std::wstring& path() const { return m_path; }
    // Closes the file; true when it was written through to the disk first.
    bool flushAndClose() {
        const bool flushed = ::FlushFileBuffers(m_handle.get()) != 0;
        m_handle.reset();
        return flushed;
    }
    // The file has taken the target's place: nothing to remove.
    void placed() { m_path.clear(); }

private:
    std::wstring m_path;
    UniqueHandle m_handle;
};

} // namespace

std::optional<std::string> WindowsProfileStore::read(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return std::nullopt;
    const UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return std::nullopt;
    return readAll(file.get(), MaxFileBytes);
}

bool WindowsProfileStore::update(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current)>& change) {
    const std::wstring target = Widen(path);
    if (target.empty())
        return false;
    // Made absolute so that a bare name such as "app.ini" still has a parent directory for the
    // lock and the temporary file. The same directory also means the same volume, which
    // ReplaceFileW requires.
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(target));
    const std::wstring directory = full.parent_path().wstring();
    std::error_code failed;
    std::filesystem::create_directories(full.parent_path(), failed);
    if (failed)
        return false;

    // Declared before the temporary file and so destroyed after it: leftovers are removed while
    // the lock is still held.
    const FileLock lock(full.wstring());
    std::string current;
    bool exists = false;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            return false;
        const UniqueHandle file(::CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        std::optional<std::string> content = file.valid() ? readAll(file.get(), MaxFileBytes) : std::nullopt;
        if (!content)
            return false;
        current = std::move(*content);
        exists = true;
    } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        // With any other error a file may well be there; taking it as missing would start from
        // empty text and could lose its settings.
        return false;
    }

    // Runs under the lock, so a slow change can make other processes give up waiting. An empty
    // file and a missing one both arrive as an empty string. No result means nothing to write,
    // which counts as success.
    const std::optional<std::string> next = change(current);
    if (!next)
        return true;
    TemporaryFile temporary(directory);
    if (!temporary.valid() || !writeAll(temporary.handle(), *next) || !temporary.flushAndClose())
        return false;
    // ReplaceFileW needs an existing target, so a new file is moved into place instead.
    const bool replaced = exists ? ::ReplaceFileW(target.c_str(), temporary.path().c_str(), nullptr,
                                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                 : ::MoveFileExW(temporary.path().c_str(), target.c_str(),
                                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (replaced)
        temporary.placed();
    return replaced;
}

} // namespace tambrix::platform::windows
