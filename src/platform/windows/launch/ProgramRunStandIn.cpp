// A stand-in for the program run, so that the services link and can be tried before the real one exists:
// CreateProcessW, WaitForInputIdle or a fixed quiet time, and a module snapshot of the first process only
// (its children are not followed, nor is a process that ends at once). It is replaced by the real run.
#include "platform/windows/launch/ProgramRun.h"

#include "platform/ProgramStartError.h"
#include "platform/windows/ProcessScan.h"
#include "platform/windows/SystemErrorText.h"
#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <windows.h>

#include <mutex>
#include <thread>

namespace tambrix::platform::windows {

namespace {

// One argument quoted so that the C run-time library reads it back as it is.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument goes on to be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes escape only in front of a quote. There they are doubled and one more escapes
        // the quote itself: one backslash before a quote becomes three. Before any other character
        // they stay as they are.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote follows, so backslashes at the end are doubled, or the last one would
    // escape it: two become four.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

} // namespace

class ProgramRun::Impl {
public:
    RunOptions options;
    UniqueHandle process;
    UniqueHandle thread;
    std::uint32_t pid = 0;
    // Guards the snapshot in `last` while look() replaces it and processes() copies it.
    mutable std::mutex lock;
    ProcessModules last; // the first process's modules at the last look
    bool released = false;

    // Takes a new snapshot of the first process. When the read gives nothing, the one before
    // stays, and after release() it no longer changes. The read itself runs outside the lock,
    // which is held just for the exchange.
    void look() {
        if (released)
            return;
        if (std::optional<ProcessModules> now = ReadProcessModules(pid)) {
            const std::lock_guard<std::mutex> guard(lock);
            last = std::move(*now);
        }
    }
};

ProgramRun::ProgramRun(const std::string& path, const std::vector<std::string>& arguments,
                       const std::string& directory, ShowCommand show, RunOptions options)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->options = options;
    const std::wstring program = Widen(path);
    // The program comes first, as the C run-time library takes the first item of the command line
    // for argv[0].
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(Widen(argument));
    const std::wstring folder = Widen(directory);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show == ShowCommand::Minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        throw ProgramStartError::system(SystemErrorText(::GetLastError()));
    m_impl->process.reset(started.hProcess);
    m_impl->thread.reset(started.hThread);
    m_impl->pid = started.dwProcessId;
    // Filled in at once, so that processes() can name the program even when no module read has
    // succeeded.
    m_impl->last.pid = m_impl->pid;
    m_impl->last.executable = path;
}

ProgramRun::~ProgramRun() = default;

std::uint32_t ProgramRun::pid() const {
    return m_impl->pid;
}

SettledBy ProgramRun::settle(const std::function<void()>& dispatch) {
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + m_impl->options.settleLimit;
    bool windowless = false;
    // This never moves, so the quiet time counts from the start of the wait: with 150 ms, a
    // windowless program is settled at the first look 150 ms or more after settle() began.
    std::chrono::steady_clock::time_point quietSince = start;
    while (std::chrono::steady_clock::now() < limit) {
        m_impl->look();
        if (::WaitForSingleObject(m_impl->process.get(), 0) == WAIT_OBJECT_0)
            return SettledBy::Exit;
        if (!windowless) {
            // The wait of up to 50 ms also paces the loop. On a timeout `dispatch` gets its turn
            // and the question is put again.
            const DWORD idle = ::WaitForInputIdle(m_impl->process.get(), 50);
            if (idle == 0)
                return SettledBy::Idle;
            // The call fails for a process without a message queue, such as a console program.
            // From then on the quiet time decides.
            if (idle == WAIT_FAILED)
                windowless = true;
        } else {
            if (std::chrono::steady_clock::now() - quietSince >= m_impl->options.quietTime)
                return SettledBy::QuietTime;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (dispatch)
            dispatch();
    }
    // One more look, so that the snapshot shows the modules as they are at the limit.
    m_impl->look();
    return SettledBy::Limit;
}

std::vector<ProcessModules> ProgramRun::processes() const {
    // look() stores its result, hence the cast. It must come before the lock below, as it takes
    // the same mutex, which cannot be locked twice by one thread.
    const_cast<Impl&>(*m_impl).look();
    const std::lock_guard<std::mutex> guard(m_impl->lock);
    return {m_impl->last};
}

bool ProgramRun::running() const {
    return ::WaitForSingleObject(m_impl->process.get(), 0) == WAIT_TIMEOUT;
}

void ProgramRun::release() {
    // The process was not started under a debugger, so there is nothing to detach from; the flag
    // just freezes the snapshot.
    m_impl->released = true;
}

void ProgramRun::end() {
    // TerminateProcess returns before the process is gone, so the wait after it makes sure that it
    // has ended on return.
    if (running()) {
        ::TerminateProcess(m_impl->process.get(), 1);
        ::WaitForSingleObject(m_impl->process.get(), INFINITE);
    }
}

} // namespace tambrix::platform::windows
