#include "platform/linux/launch/ThreadStates.h"

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/launch/Breakpoints.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

// The system calls in which a thread waits for input or an event. (Those that a platform lacks are left out.)
constexpr long InputWaits[] = {
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS_epoll_wait
    SYS_epoll_wait,
#endif
#ifdef SYS_pause
    SYS_pause,
#endif
#ifdef SYS_epoll_pwait2
    SYS_epoll_pwait2,
#endif
    SYS_ppoll,        SYS_pselect6,      SYS_epoll_pwait,     SYS_futex,        SYS_wait4,
    SYS_waitid,       SYS_rt_sigsuspend, SYS_rt_sigtimedwait, SYS_accept4,      SYS_recvmsg,
    SYS_recvmmsg,     SYS_msgrcv,        SYS_semtimedop,      SYS_io_getevents,
#ifdef SYS_accept
    SYS_accept,
#endif
#ifdef SYS_recvfrom
    SYS_recvfrom,
#endif
#ifdef SYS_semop
    SYS_semop,
#endif
};

// The reads that wait for input when their descriptor is a socket, pipe, terminal or event descriptor.
constexpr long Reads[] = {SYS_read, SYS_readv};

bool contains(const long* begin, const long* end, long value) {
    return std::find(begin, end, value) != end;
}

constexpr std::int64_t kBillion = 1000000000;

// A struct timespec (or, with `micro`, a struct timeval) of the process at `address`, in nanoseconds.
std::optional<std::int64_t> readDuration(const std::string& procRoot, int pid, std::uint64_t address,
                                         bool micro) {
    std::int64_t fields[2] = {0, 0}; // seconds, then nanoseconds or microseconds: two 64-bit words on LP64
    if (address == 0 || !ReadTraceeMemory(procRoot, pid, address, fields, sizeof fields) || fields[0] < 0 ||
        fields[1] < 0 || fields[0] > INT64_MAX / kBillion - 1)
        return std::nullopt;
    return fields[0] * kBillion + (micro ? fields[1] * 1000 : fields[1]);
}

// What a thread asleep in `call` with these arguments waits for: a Timed sleep with its length (filled in),
// an Input wait (no descriptors and no end: a pause), Other where the length cannot be read, or None when the
// call is no sleep of its own kind (it waits for descriptors, or is another call).
ThreadWait timedSleep(const std::string& procRoot, int pid, long call, const std::uint64_t (&argument)[6],
                      ThreadState& thread) {
    std::optional<std::int64_t> length;
    switch (call) {
#ifdef SYS_nanosleep
    case SYS_nanosleep:
        length = readDuration(procRoot, pid, argument[0], false);
        break;
#endif
    case SYS_clock_nanosleep:
        length = readDuration(procRoot, pid, argument[2], false);
        if (length && (argument[1] & TIMER_ABSTIME) != 0) {
            timespec now{};
            if (::clock_gettime(static_cast<clockid_t>(argument[0]), &now) != 0)
                return ThreadWait::Other;
            *length = std::max<std::int64_t>(0, *length - (now.tv_sec * kBillion + now.tv_nsec));
            thread.sleepFromLook = true;
        }
        break;
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_pselect6:
        if (argument[0] != 0 && (argument[1] != 0 || argument[2] != 0 || argument[3] != 0))
            return ThreadWait::None;
        if (argument[4] == 0)
            return ThreadWait::Input;
        length = readDuration(procRoot, pid, argument[4], call != SYS_pselect6);
        break;
#ifdef SYS_poll
    case SYS_poll:
        if (argument[1] != 0)
            return ThreadWait::None;
        if (static_cast<int>(argument[2]) < 0)
            return ThreadWait::Input;
        length = static_cast<std::int64_t>(static_cast<int>(argument[2])) * 1000000;
        break;
#endif
    case SYS_ppoll:
        if (argument[1] != 0)
            return ThreadWait::None;
        if (argument[2] == 0)
            return ThreadWait::Input;
        length = readDuration(procRoot, pid, argument[2], false);
        break;
    default:
        return ThreadWait::None;
    }
    if (!length)
        return ThreadWait::Other;
    thread.sleepNanoseconds = *length;
    return ThreadWait::Timed;
}

// The whole of a small /proc file into `text`; its length, or -1 when it cannot be read.
ssize_t readSmall(int directory, const char* name, std::array<char, 512>& text) {
    const FileDescriptor file(::openat(directory, name, O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return -1;
    const ssize_t got = ::read(file.get(), text.data(), text.size() - 1);
    if (got >= 0)
        text[static_cast<std::size_t>(got)] = '\0';
    return got;
}

// The number at `at` (decimal, or hex after "0x"); moves `at` past it and the blank after it.
std::uint64_t number(const char*& at, const char* end) {
    std::uint64_t value = 0;
    int base = 10;
    if (end - at > 2 && at[0] == '0' && at[1] == 'x') {
        at += 2;
        base = 16;
    }
    const auto result = std::from_chars(at, end, value, base);
    at = result.ptr;
    while (at < end && *at == ' ')
        ++at;
    return value;
}

// True when the descriptor `fd` of the process is one that a read waits on for input.
bool waitsForInput(const std::string& procRoot, int pid, std::uint64_t fd) {
    if (fd > INT_MAX)
        return false;
    char target[256];
    const std::string link = procRoot + '/' + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t got = ::readlink(link.c_str(), target, sizeof target - 1);
    if (got <= 0)
        return false;
    const std::string_view name(target, static_cast<std::size_t>(got));
    if (name.starts_with("socket:") || name.starts_with("pipe:") || name.starts_with("anon_inode:"))
        return true;
    // A named pipe, a terminal or another device: what the descriptor leads to tells.
    struct stat facts {};
    return ::stat(link.c_str(), &facts) == 0 &&
           (S_ISFIFO(facts.st_mode) || S_ISCHR(facts.st_mode) || S_ISSOCK(facts.st_mode));
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<std::vector<ThreadState>> ReadThreadStates(const std::string& procRoot, int pid) {
    std::vector<ThreadState> threads;
    const std::string taskPath = procRoot + '/' + std::to_string(pid) + "/task";
    const std::unique_ptr<DIR, DirCloser> tasks(::opendir(taskPath.c_str()));
    if (!tasks)
        return errno == ENOENT ? std::optional(threads) : std::nullopt;
    const int tasksFd = ::dirfd(tasks.get());
    std::array<char, 512> text{};
    while (const dirent* entry = ::readdir(tasks.get())) {
        int tid = 0;
        const char* nameEnd = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, nameEnd, tid).ptr != nameEnd || tid <= 0)
            continue;
        const FileDescriptor taskDir(::openat(tasksFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!taskDir.valid())
            continue; // ended meanwhile
        ThreadState thread;
        thread.tid = tid;

        // stat: "tid (name) state ..." with utime and stime as the 14th and 15th fields.
        const ssize_t statLength = readSmall(taskDir.get(), "stat", text);
        if (statLength <= 0)
            continue;
        const char* close = std::strrchr(text.data(), ')');
        if (!close || close + 2 >= text.data() + statLength)
            continue;
        const char state = close[2];
        if (state == 'Z' || state == 'X')
            continue; // on its way out
        // After the name: state (field 3) ... utime (14) and stime (15), separated by single blanks.
        std::uint64_t ticks = 0;
        {
            std::string_view rest(close + 2,
                                  static_cast<std::size_t>(text.data() + statLength - (close + 2)));
            for (int field = 3; field <= 15 && !rest.empty(); ++field) {
                const auto blank = rest.find(' ');
                const std::string_view value = rest.substr(0, blank);
                if (field >= 14) {
                    std::uint64_t part = 0;
                    std::from_chars(value.data(), value.data() + value.size(), part);
                    ticks += part;
                }
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
        }
        const long tick = ::sysconf(_SC_CLK_TCK);
        thread.runtime = ticks * (1000000000ull / static_cast<std::uint64_t>(tick > 0 ? tick : 100));
        if (const ssize_t got = readSmall(taskDir.get(), "schedstat", text); got > 0) {
            const char* at = text.data();
            thread.runtime = number(at, text.data() + got);
        }

        if (state == 'T') {
            thread.wait = ThreadWait::Stopped;
        } else if (state == 'S') {
            errno = 0;
            const ssize_t got = readSmall(taskDir.get(), "syscall", text);
            // A thread that ended between its two reads is gone, not unreadable.
            if (got <= 0 && (errno == ESRCH || errno == ENOENT))
                continue;
            // Only a refusal (a privileged process) makes the threads unreadable. Any other failed read of a
            // thread seen asleep a moment ago (one that a busy machine caught as it woke, executed or
            // stopped) shows a thread that does not wait at this look.
            if (got <= 0 && (errno == EPERM || errno == EACCES))
                return std::nullopt;
            if (got <= 0 ||
                std::string_view(text.data(), static_cast<std::size_t>(got)).starts_with("running")) {
                thread.wait = ThreadWait::None;
            } else {
                const char* at = text.data();
                const char* end = text.data() + got;
                thread.syscall = static_cast<long>(number(at, end));
                std::uint64_t argument[6] = {};
                for (std::uint64_t& value : argument)
                    value = number(at, end);
                const ThreadWait timed = timedSleep(procRoot, tid, thread.syscall, argument, thread);
                const bool input = contains(std::begin(InputWaits), std::end(InputWaits), thread.syscall) ||
                                   (contains(std::begin(Reads), std::end(Reads), thread.syscall) &&
                                    waitsForInput(procRoot, pid, argument[0]));
                thread.wait = timed != ThreadWait::None ? timed
                              : input                   ? ThreadWait::Input
                                                        : ThreadWait::Other;
            }
        }
        threads.push_back(thread);
    }
    std::sort(threads.begin(), threads.end(),
              [](const ThreadState& a, const ThreadState& b) { return a.tid < b.tid; });
    return threads;
}

} // namespace tambrix::platform::linuxos
