#include "platform/linux/proc/RunningProcesses.h"

#include "base/TextEncoding.h"
#include "platform/linux/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// The kernel keeps a process's comm name in 16 bytes with the terminating zero: a name of 15 bytes may be
// the start of a longer one.
constexpr std::size_t kWholeCommLength = 14;
// The longest single argument the kernel passes to a program (MAX_ARG_STRLEN, 32 pages).
constexpr std::size_t kLongestArgument = 32 * 4096;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The whole text must be a positive number that fits an int. "12a", "0" and "-5" give nullopt, so
// SelectProcesses goes on to treat them as program names.
std::optional<int> pidOf(std::string_view text) {
    int pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first bytes of the file, up to `limit` of them; empty when it cannot be read.
std::string leadingBytes(const std::string& path, std::size_t limit) {
    std::string bytes;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return bytes;
    char chunk[4096];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.find('\0', bytes.size() - static_cast<std::size_t>(n)) != std::string::npos)
            break; // what follows the first zero byte is never used
    }
    return bytes;
}

// The base name of the argv[0] the process was started with, from the cmdline file; empty when that holds
// no zero byte: then the program has written a title of its own over its arguments ("sshd: user@pts/0"),
// and the name it was started by is gone.
std::string startedNameOf(const std::string& procRoot, int pid) {
    const std::string cmdline =
        leadingBytes(procRoot + '/' + std::to_string(pid) + "/cmdline", kLongestArgument + 1);
    if (cmdline.find('\0') == std::string::npos)
        return {};
    return std::string(baseName(UpToZero(cmdline)));
}

// The comm name (the base name of the file the process last executed, or the name it gave itself), only
// when it is whole; empty otherwise.
std::string commNameOf(const std::string& procRoot, int pid) {
    std::string comm = leadingBytes(procRoot + '/' + std::to_string(pid) + "/comm", 64);
    if (comm.ends_with('\n'))
        comm.pop_back();
    return comm.size() <= kWholeCommLength ? comm : std::string();
}

// Opening the maps file is where the kernel decides whether we may read it; the text is read later.
void requireReadableMaps(const std::string& procRoot, int pid) {
    const std::string maps = procRoot + '/' + std::to_string(pid) + "/maps";
    const FileDescriptor fd(::open(maps.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid())
        return;
    // Saved at once, because building the message can change errno.
    const int error = errno;
    if (error == ENOENT || error == ESRCH)
        throw ProcessError("no process with id " + std::to_string(pid));
    throw ProcessError("cannot read the modules of process " + std::to_string(pid) + ": " +
                       std::strerror(error));
}

std::vector<int> processesNamed(const std::string& procRoot, const std::string& name) {
    std::vector<int> pids;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(procRoot.c_str()));
    if (!dir)
        return pids;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto pid = pidOf(entry->d_name);
        if (!pid)
            continue;
        // A process without an executable (a kernel thread, one that has ended) runs no program.
        const std::string executable = ExecutableOf(procRoot, *pid);
        if (executable.empty())
            continue;
        if (baseName(executable) == name || startedNameOf(procRoot, *pid) == name ||
            commNameOf(procRoot, *pid) == name)
            pids.push_back(*pid);
    }
    return pids;
}

} // namespace

std::vector<RunningProcess> SelectProcesses(const std::string& procRoot,
                                            const std::vector<std::string>& wanted) {
    std::vector<int> pids;
    for (const std::string& given : wanted) {
        if (const auto pid = pidOf(given)) {
            requireReadableMaps(procRoot, *pid);
            pids.push_back(*pid);
            continue;
        }
        std::vector<int> named = processesNamed(procRoot, given);
        std::erase_if(named, [&procRoot](int pid) {
            try {
                requireReadableMaps(procRoot, pid);
                return false;
            } catch (const ProcessError&) {
                return true; // another user's process, or one that ended meanwhile
            }
        });
        if (named.empty())
            throw ProcessError("no process that can be read runs a program named " + given);
        pids.insert(pids.end(), named.begin(), named.end());
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());

    std::vector<RunningProcess> processes;
    for (const int pid : pids)
        processes.push_back({pid, ExecutableOf(procRoot, pid)});
    return processes;
}

std::string ExecutableOf(const std::string& procRoot, int pid) {
    char target[PATH_MAX + 1];
    const std::string link = procRoot + '/' + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, PATH_MAX);
    if (n <= 0)
        return {};
    std::string_view path(target, static_cast<std::size_t>(n));
    if (path.ends_with(kDeletedSuffix))
        path.remove_suffix(kDeletedSuffix.size());
    return std::string(path);
}

} // namespace tambrix::platform::linuxos
