#include "survey/platform/linux/ProgramLauncher.h"

#include "survey/platform/linux/ExecutableKind.h"
#include "survey/platform/linux/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {

namespace {

using Clock = std::chrono::steady_clock;

// How often the settle wait dispatches messages and looks at the program's mappings.
constexpr std::chrono::milliseconds PollInterval{10};

// A close-on-exec copy of `descriptor` numbered 3 or above, so that putting /dev/null on standard input
// and output in the program can never overwrite it (when this process runs with 0 or 1 closed).
FileDescriptor aboveStandardStreams(FileDescriptor descriptor) {
    if (!descriptor.valid() || descriptor.get() > STDERR_FILENO)
        return descriptor;
    return FileDescriptor(::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// Everything the new processes need, made before fork: after fork only async-signal-safe calls are made.
struct ChildPlan {
    const char* program = nullptr;
    std::vector<char*> argv;
    int nullDevice = -1;
    int reportPipe = -1;
    struct sigaction defaultAction {};
    sigset_t emptyMask{};
};

void writeInt(int descriptor, int value) {
    while (::write(descriptor, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

// Runs in the intermediate process: forks the program and ends at once, so that the program is left to
// init (or the nearest subreaper) and its exit never leaves a zombie of ours. Never returns.
[[noreturn]] void runIntermediate(const ChildPlan& plan) {
    const pid_t program = ::fork();
    if (program != 0)
        ::_exit(program > 0 ? 0 : 1);

    ::setsid();
    ::dup2(plan.nullDevice, STDIN_FILENO);
    ::dup2(plan.nullDevice, STDOUT_FILENO);
    // Ignored signals and the blocked mask survive exec; the program gets the defaults.
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &plan.defaultAction, nullptr);
    ::sigprocmask(SIG_SETMASK, &plan.emptyMask, nullptr);
    // No descriptor of ours beyond the standard three reaches the program (kernels before 5.11 cannot
    // do this; descriptors opened close-on-exec, as ours are, are closed by exec all the same).
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);

    // The pid first, then, only when exec fails, its errno; a successful exec closes the pipe.
    writeInt(plan.reportPipe, static_cast<int>(::getpid()));
    ::execv(plan.program, plan.argv.data());
    writeInt(plan.reportPipe, errno);
    ::_exit(127);
}

// Reads up to `buffer.size()` bytes until end of file; the number of bytes read.
std::size_t readUntilEnd(int descriptor, std::array<char, 2 * sizeof(int)>& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(descriptor, buffer.data() + filled, buffer.size() - filled);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    return filled;
}

// Starts the program as planned; its pid once exec has succeeded, 0 otherwise.
int spawn(ChildPlan& plan) {
    FileDescriptor nullDevice = aboveStandardStreams(FileDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    int ends[2];
    if (!nullDevice.valid() || ::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    FileDescriptor reader = aboveStandardStreams(FileDescriptor(ends[0]));
    FileDescriptor writer = aboveStandardStreams(FileDescriptor(ends[1]));
    if (!reader.valid() || !writer.valid())
        return 0;
    plan.nullDevice = nullDevice.get();
    plan.reportPipe = writer.get();

    const pid_t intermediate = ::fork();
    if (intermediate < 0)
        return 0;
    if (intermediate == 0)
        runIntermediate(plan);

    writer.reset(); // else the read below would never see the end of the pipe
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }

    std::array<char, 2 * sizeof(int)> report{};
    if (readUntilEnd(reader.get(), report) != sizeof(int))
        return 0; // no program (fork failed) or exec failed (pid and errno)
    int pid = 0;
    std::copy_n(report.data(), sizeof pid, reinterpret_cast<char*>(&pid));
    return pid;
}

// The whole content of a /proc file; false when it cannot be read.
bool readProcFile(const std::string& path, std::string& content) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return false;
    content.clear();
    std::array<char, 16384> chunk;
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got > 0)
            content.append(chunk.data(), static_cast<std::size_t>(got));
        else if (got == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

// Waits until the program's mappings have stayed the same for the settle time, the program has ended
// (its maps are gone or empty, as a zombie's are) or the limit is reached.
// When `image` is not empty, changes count only once the maps name that file (a Windows program that wine
// is still bringing up has not executed yet).
void waitUntilSettled(int pid, const LaunchOptions& options, const std::function<void()>& dispatch,
                      Clock::time_point deadline, const std::string& image) {
    const std::string mapsPath = options.procRoot + "/" + std::to_string(pid) + "/maps";
    const std::string imageLine = image.empty() ? std::string() : " " + image + "\n";
    const auto executed = [&](const std::string& maps) {
        return imageLine.empty() || maps.find(imageLine) != std::string::npos;
    };
    std::string last;
    std::string current;
    if (!readProcFile(mapsPath, last) || last.empty())
        return;
    Clock::time_point lastChange = Clock::now();
    for (;;) {
        if (dispatch)
            dispatch();
        const Clock::time_point now = Clock::now();
        if ((executed(last) && now - lastChange >= options.settle) || now >= deadline)
            return;
        std::this_thread::sleep_for(
            std::min<Clock::duration>({PollInterval, deadline - now, std::max<Clock::duration>(
                                                                         lastChange + options.settle - now,
                                                                         Clock::duration::zero())}));
        if (!readProcFile(mapsPath, current) || current.empty())
            return;
        if (current != last) {
            last.swap(current);
            lastChange = Clock::now();
        }
    }
}

bool isExecutableFile(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindOnPath(const std::string& name) {
    std::string searchPath;
    if (const char* path = std::getenv("PATH")) {
        searchPath = path;
    } else {
        searchPath.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!searchPath.empty())
            searchPath.resize(::confstr(_CS_PATH, searchPath.data(), searchPath.size()) - 1);
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(searchPath.find(':', begin), searchPath.size());
        const std::string directory = searchPath.substr(begin, end - begin);
        const std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        if (end == searchPath.size())
            return {};
        begin = end + 1;
    }
}

int LaunchProgram(const std::string& path, const LaunchOptions& options,
                  const std::function<void()>& dispatch) {
    const Clock::time_point started = Clock::now();
    if (path.empty())
        return 0;

    // Windows programs go to wine with the file as its one argument; everything else runs as it is.
    std::string program = path;
    std::vector<std::string> arguments{path};
    Clock::time_point deadline = started + options.limit;
    std::string image;
    const ExecutableKind kind = ClassifyExecutable(path);
    if (kind == ExecutableKind::Pe || kind == ExecutableKind::Ne) {
        program = FindOnPath("wine");
        if (program.empty())
            return 0;
        arguments = {"wine", path};
        deadline = started + options.windowsLimit;
        // A 32-bit PE or 64-bit PE image is mapped from its file; a 16-bit NE program is read, not mapped.
        if (char* real = kind == ExecutableKind::Pe ? ::realpath(path.c_str(), nullptr) : nullptr) {
            image = real;
            std::free(real);
        }
    }

    ChildPlan plan;
    plan.program = program.c_str();
    for (std::string& argument : arguments)
        plan.argv.push_back(argument.data());
    plan.argv.push_back(nullptr);
    plan.defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&plan.defaultAction.sa_mask);
    sigemptyset(&plan.emptyMask);

    const int pid = spawn(plan);
    if (pid > 0)
        waitUntilSettled(pid, options, dispatch, deadline, image);
    return pid;
}

} // namespace tambrix::platform::linuxos
