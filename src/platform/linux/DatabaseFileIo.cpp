#include "platform/linux/DatabaseFileIo.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos::detail {

namespace {

// Creates the directory and its missing parents (mode 0700, as a per-user cache); false when it is not
// there afterwards.
bool makeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes the temporary files named `prefix` and six characters in `directory` that no writer holds: each
// writer keeps an exclusive lock on its own until it is renamed or removed, so one without a lock was left
// by a writer that was killed or crashed in the middle of its write.
void removeStaleTemporaries(const std::string& directory, const std::string& prefix) {
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(directory, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        const std::string file = entry->path().string();
        const FileDescriptor fd(
            ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {
        }, named{};
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file that was locked, not one that took its name since.
        if (::lstat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(file.c_str());
    }
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK: a FIFO put where a database file belongs must not stall the lookup on open.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > limit)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break; // shrank since fstat: what is there is the content
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}

bool writeAtomically(const std::string& directory, const std::string& path, std::string_view content,
                     const AtomicWriteOptions& options) {
    if (!makeDirectories(directory))
        return false;
    const std::size_t slash = path.rfind('/');
    const std::string prefix = "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + "-";
    removeStaleTemporaries(directory, prefix);

    std::string temporary;
    FileDescriptor fd;
    for (int attempt = 0; !fd.valid(); ++attempt) {
        temporary = directory + "/" + prefix + "XXXXXX";
        fd.reset(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!fd.valid())
            return false;
        const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK)
            break; // a file system without locks, where no file is taken for stale either
        struct stat info {};
        if (locked && (::fstat(fd.get(), &info) != 0 || info.st_nlink > 0))
            break;
        // Another writer took the new file for stale in the moment before it was locked: make another.
        ::unlink(temporary.c_str());
        fd.reset();
        if (attempt == 2)
            return false;
    }
    // The lock lasts until the rename: closing `fd` alone, to see a late write error, would end it.
    const FileDescriptor lockHolder(::dup(fd.get()));

    bool written = !options.mode || ::fchmod(fd.get(), static_cast<mode_t>(*options.mode)) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t put = ::write(fd.get(), content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        if (written)
            done += static_cast<std::size_t>(put);
    }
    written = written && (!options.sync || ::fsync(fd.get()) == 0);
    written = fd.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool mergeAtomically(const std::string& directory, const std::string& path, std::size_t limit,
                     const std::function<std::string(const std::optional<std::string>& current)>& merge,
                     const AtomicWriteOptions& options) {
    using namespace std::chrono_literals;
    if (!makeDirectories(directory))
        return false;
    // Closing the descriptor at the end releases the lock.
    const FileDescriptor lock(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto giveUp = std::chrono::steady_clock::now() + 1s;
    while (lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(2ms);
    return writeAtomically(directory, path, merge(readWholeFile(path, limit)), options);
}

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {1,
            {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::uint64_t>(info.st_mtim.tv_sec),
            static_cast<std::uint64_t>(info.st_mtim.tv_nsec)};
}

} // namespace tambrix::platform::linuxos::detail
