#include "platform/linux/AtomicProfileStore.h"

#include "base/LinkTarget.h"
#include "platform/linux/DatabaseFileIo.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/OwnedFolder.h"
#include "platform/linux/StandardErrorNote.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The owner's write bit of a file of the caller's own. access() lets root write anything; this bit holds for
// root too, so that a file made read-only stays unchanged whoever runs the program.
bool ownerMayWrite(const struct stat& facts) {
    return (facts.st_mode & S_IWUSR) != 0;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Holds an exclusive advisory lock on a folder while it lives (when one could be had in time).
class FolderLock {
public:
    explicit FolderLock(const OwnedFolder& folder)
        : m_descriptor(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        using namespace std::chrono_literals;
        if (!m_descriptor.valid())
            return;
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        while (::flock(m_descriptor.get(), LOCK_EX | LOCK_NB) != 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
    }

private:
    FileDescriptor m_descriptor; // closing it releases the lock
};

void noteNotSaved(const std::string& path, const std::string& why) {
    NoteOnStandardError("the settings are not saved: " + path + " " + why);
}

} // namespace

std::optional<std::string> AtomicProfileStore::read(const std::string& path) {
    return detail::readWholeFile(path, MaxFileBytes);
}

bool AtomicProfileStore::update(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current)>& change) {
    // The file a link names is replaced and the link stays, also when that file does not exist yet; only
    // the caller's own links (and root's) are followed, into a folder of the caller's own.
    const LinkTarget link = FindLinkTarget(path, LinkRule::OwnLinksOnly);
    if (link.refusal == LinkRefusal::NotOwned) {
        struct stat facts {};
        noteNotSaved(link.path.string(), "is a symbolic link that " + (::lstat(link.path.c_str(), &facts) == 0
                                                                           ? NotYoursReason(facts.st_uid)
                                                                           : std::string("is not yours")));
        return false;
    }
    if (link.refusal != LinkRefusal::None)
        return false;
    const std::string target = link.path.string();
    const std::string directory = directoryOf(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    std::string why;
    const std::optional<OwnedFolder> folder = OwnedFolder::open(directory, true, why);
    if (!folder) {
        if (!why.empty())
            noteNotSaved(directory, why);
        return false;
    }
    const FolderLock lock(*folder);

    std::string current;
    std::optional<unsigned> mode;
    struct stat facts {};
    if (::fstatat(folder->descriptor(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0) {
        // No regular file (a folder, or a link that took the file's place since its links were followed).
        if (!S_ISREG(facts.st_mode))
            return false;
        if (facts.st_uid != ::geteuid()) {
            noteNotSaved(target, NotYoursReason(facts.st_uid));
            return false;
        }
        if (!ownerMayWrite(facts) || ::faccessat(folder->descriptor(), name.c_str(), W_OK, 0) != 0)
            return false;
        auto content = folder->readOwnFile(name, MaxFileBytes, why);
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
    return detail::writeAtomically(*folder, name, *next, {.sync = true, .mode = mode});
}

} // namespace tambrix::platform::linuxos
