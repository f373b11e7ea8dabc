#include "platform/linux/DatabaseFileIo.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos::detail {

namespace {

// Removes the temporary files named `prefix` and six characters in `folder` that no writer holds: each
// writer keeps an exclusive lock on its own until it is renamed or removed, so one without a lock was left
// by a writer that was killed or crashed in the middle of its write.
void removeStaleTemporaries(const OwnedFolder& folder, const std::string& prefix) {
    const int listed = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        const FileDescriptor fd(::openat(folder.descriptor(), name.c_str(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {
        }, named{};
        if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file that was locked, not one that took its name since.
        if (::fstatat(folder.descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(folder.descriptor(), name.c_str(), 0);
    }
}

// A new, empty file named `prefix` and six random letters or digits in `folder`, opened for writing;
// the name goes to `name`. An invalid descriptor when none could be made.
FileDescriptor makeTemporary(const OwnedFolder& folder, const std::string& prefix, std::string& name) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int letter = 0; letter < 6; ++letter)
            name.push_back(kLetters[device() % (sizeof kLetters - 1)]);
        FileDescriptor fd(::openat(folder.descriptor(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return {};
}

} // namespace

std::optional<std::string> readOpenFile(int descriptor, std::size_t limit) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > limit)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(descriptor, text.data() + have, text.size() - have);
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

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK: a FIFO put where a database file belongs must not stall the lookup on open.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    return readOpenFile(fd.get(), limit);
}

bool writeAtomically(const OwnedFolder& folder, const std::string& name, std::string_view content,
                     const AtomicWriteOptions& options) {
    const std::string prefix = "." + name + "-";
    removeStaleTemporaries(folder, prefix);

    std::string temporary;
    FileDescriptor fd;
    for (int attempt = 0; !fd.valid(); ++attempt) {
        fd = makeTemporary(folder, prefix, temporary);
        if (!fd.valid())
            return false;
        const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK)
            break; // a file system without locks, where no file is taken for stale either
        struct stat info {};
        if (locked && (::fstat(fd.get(), &info) != 0 || info.st_nlink > 0))
            break;
        // Another writer took the new file for stale in the moment before it was locked: make another.
        ::unlinkat(folder.descriptor(), temporary.c_str(), 0);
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
    if (!written ||
        ::renameat(folder.descriptor(), temporary.c_str(), folder.descriptor(), name.c_str()) != 0) {
        ::unlinkat(folder.descriptor(), temporary.c_str(), 0);
        return false;
    }
    return true;
}

bool mergeAtomically(const OwnedFolder& folder, const std::string& name, std::size_t limit,
                     const std::function<std::string(const std::optional<std::string>& current)>& merge,
                     const AtomicWriteOptions& options) {
    using namespace std::chrono_literals;
    // A descriptor of the folder of its own: closing it at the end releases the lock.
    const FileDescriptor lock(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto giveUp = std::chrono::steady_clock::now() + 1s;
    while (lock.valid() && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(2ms);
    // Only the caller's own file is merged; anything else there is replaced by it.
    std::string why;
    return writeAtomically(folder, name, merge(folder.readOwnFile(name, limit, why)), options);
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
