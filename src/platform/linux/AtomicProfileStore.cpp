#include "platform/linux/AtomicProfileStore.h"

#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The file that a write must replace: the target of a symbolic link, so that the link itself stays.
std::string resolvedTarget(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Holds an exclusive advisory lock on a directory while it lives (when one could be had in time).
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory)
        : m_descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        using namespace std::chrono_literals;
        if (!m_descriptor.valid())
            return;
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        while (!(m_held = ::flock(m_descriptor.get(), LOCK_EX | LOCK_NB) == 0) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
    }

    bool held() const noexcept { return m_held; }

private:
    FileDescriptor m_descriptor; // closing it releases the lock
    bool m_held = false;
};

// Removes the temporary files that writers killed in the middle of a write left beside `target`.
// Called only under the directory lock, when no other writer has one open.
void removeLeftovers(const std::string& directory, const std::string& target) {
    const std::string prefix = "." + target.substr(target.rfind('/') + 1) + "-";
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(directory, failed)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            ::unlink(entry.path().c_str());
    }
}

} // namespace

std::optional<std::string> AtomicProfileStore::read(const std::string& path) {
    return detail::readWholeFile(path, MaxFileBytes);
}

bool AtomicProfileStore::update(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current)>& change) {
    const std::string target = resolvedTarget(path);
    const std::string directory = directoryOf(target);
    struct stat facts {};
    // A missing directory is made by the write below, so the very first write goes without the lock.
    const DirectoryLock lock(directory);
    if (lock.held())
        removeLeftovers(directory, target);

    std::string current;
    std::optional<unsigned> mode;
    if (::stat(target.c_str(), &facts) == 0) {
        if (!S_ISREG(facts.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return false;
        auto content = detail::readWholeFile(target, MaxFileBytes);
        if (!content)
            return false;
        current = std::move(*content);
        mode = static_cast<unsigned>(facts.st_mode & 07777);
    } else if (errno != ENOENT) {
        return false;
    }

    const std::optional<std::string> next = change(current);
    if (!next)
        return true;
    return detail::writeAtomically(directory, target, *next, {.sync = true, .mode = mode});
}

} // namespace tambrix::platform::linuxos
