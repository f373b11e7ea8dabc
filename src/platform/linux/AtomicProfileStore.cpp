#include "platform/linux/AtomicProfileStore.h"

#include "base/LinkTarget.h"
#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// True when the caller's effective or supplementary groups hold `group`.
bool inGroup(gid_t group) {
    if (::getegid() == group)
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(std::min(groups.size(), static_cast<std::size_t>(std::max(count, 0))));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The file's own write bit for the caller: the owner's, the group's or the others' bit, whichever class
// the caller falls in. access() lets root write anything; this bit holds for root too, so that a file
// made read-only stays unchanged whoever runs the program.
bool writeBitSetFor(const struct stat& facts) {
    if (facts.st_uid == ::geteuid())
        return (facts.st_mode & S_IWUSR) != 0;
    if (inGroup(facts.st_gid))
        return (facts.st_mode & S_IWGRP) != 0;
    return (facts.st_mode & S_IWOTH) != 0;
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
    // The file a link names is replaced and the link stays, also when that file does not exist yet.
    const std::optional<std::filesystem::path> linkTarget = LinkTarget(path);
    if (!linkTarget)
        return false;
    const std::string target = linkTarget->string();
    const std::string directory = directoryOf(target);
    struct stat facts {};
    // A missing directory is made by the write below, so the very first write goes without the lock.
    const DirectoryLock lock(directory);
    if (lock.held())
        removeLeftovers(directory, target);

    std::string current;
    std::optional<unsigned> mode;
    if (::stat(target.c_str(), &facts) == 0) {
        if (!S_ISREG(facts.st_mode) || !writeBitSetFor(facts) || ::access(target.c_str(), W_OK) != 0)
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
