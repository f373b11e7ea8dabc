#include "output/qt/ReportTemporary.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::qtoutput {

namespace {

constexpr int kNameCharacters = 6;

// The directory part of `target` ("." for a bare name) and the prefix of its temporary files.
std::string directoryOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

std::string prefixOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
}

// Removes the caller's own temporary files of `prefix` in `directory` that no report holds. A file is
// opened without following links and locked before it is removed, and only the very file that was locked
// goes: not one of another user, not one that a report is writing, not one that took its name since.
void removeLeftovers(const std::string& directory, const std::string& prefix) {
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(directory, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != prefix.size() + kNameCharacters || !name.starts_with(prefix))
            continue;
        const std::string file = entry->path().string();
        const int descriptor =
            ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat held {
        }, named{};
        if (::fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::lstat(file.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(file.c_str());
        ::close(descriptor);
    }
}

std::string randomCharacters(std::mt19937& random) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string text;
    for (int index = 0; index < kNameCharacters; ++index)
        text.push_back(kAlphabet[pick(random)]);
    return text;
}

} // namespace

ReportTemporary::ReportTemporary(const std::string& target) {
    const std::string directory = directoryOf(target);
    const std::string prefix = prefixOf(target);
    removeLeftovers(directory, prefix);

    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = directory + "/" + prefix + randomCharacters(random);
        // 0666 as for any new file: the umask (or a default ACL) takes away what the user wants taken.
        m_descriptor = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_descriptor < 0) {
            m_error = errno;
            if (m_error == EEXIST)
                continue;
            return;
        }
        const bool locked = ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
        struct stat facts {};
        if (!locked && errno != EWOULDBLOCK)
            return; // a file system without locks, where no file is taken for a leftover either
        if (locked && ::fstat(m_descriptor, &facts) == 0 && facts.st_nlink > 0)
            return;
        // Another report took the new file for a leftover in the moment before it was locked.
        ::close(m_descriptor);
        m_descriptor = -1;
        m_error = EEXIST;
    }
}

ReportTemporary::~ReportTemporary() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool ReportTemporary::takeModeOf(const std::string& target) {
    struct stat facts {};
    if (::stat(target.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return true;
    if (::fchmod(m_descriptor, facts.st_mode & 01777) == 0)
        return true;
    m_error = errno;
    return false;
}

} // namespace tambrix::qtoutput
