#include "platform/windows/launch/ProgramStart.h"

#include "platform/ProgramStartError.h"
#include "platform/windows/SystemMessage.h"
#include "platform/windows/WideText.h"
#include "platform/windows/launch/CommandLineQuoting.h"
#include "platform/windows/launch/StartPathLimits.h"

#include <cstddef>
#include <memory>

namespace tambrix::platform::windows {
namespace {

// The NUL device, opened so that a process it is handed to inherits it.
UniqueHandle openNul(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return UniqueHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr));
}

// A thread attribute list that limits what a new process inherits to `handles`.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer = std::make_unique<std::byte[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.get());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        m_list = list;
        if (!::UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                         m_handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(m_list);
            m_list = nullptr;
        }
    }
    ~InheritedHandles() {
        if (m_list)
            ::DeleteProcThreadAttributeList(m_list);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    // Null where the system cannot limit inheritance.
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::unique_ptr<std::byte[]> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

} // namespace

SuspendedProcess StartSuspendedUnderDebugger(const std::string& path,
                                             const std::vector<std::string>& arguments,
                                             const std::string& directory, ShowCommand show) {
    const std::wstring program = Widen(path);
    std::vector<std::wstring> wideArguments;
    for (const std::string& argument : arguments)
        wideArguments.push_back(Widen(argument));
    const std::wstring commandLine = CommandLine(program, wideArguments);
    const std::wstring wideDirectory = Widen(directory);
    RequireStartablePaths(program, wideDirectory);

    const UniqueHandle input = openNul(GENERIC_READ);
    const UniqueHandle output = openNul(GENERIC_WRITE);
    if (!input || !output)
        throw ProgramStartError::system(SystemMessage(::GetLastError()));
    const InheritedHandles inherited({input.get(), output.get()});

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = inherited.list() ? sizeof startup : sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow =
        static_cast<WORD>(show == ShowCommand::Minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = output.get();
    startup.lpAttributeList = inherited.list();

    // A console program shares our console rather than getting one of its own: a new console would be a
    // process more (its host), started among the program's own. In a process group of its own it does not
    // get the Ctrl+C meant for us.
    DWORD flags = DEBUG_PROCESS | CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (inherited.list())
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION made{};
    // Under Wine a new process now and then dies before its loader has reported in; CreateProcessW then
    // fails with ERROR_INTERNAL_ERROR and no process exists. Nothing of the program has run, so the start
    // is tried once more before its failure counts.
    for (int attempt = 1;; ++attempt) {
        std::wstring line = commandLine; // CreateProcessW may write into the text it is given
        if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             wideDirectory.empty() ? nullptr : wideDirectory.c_str(), &startup.StartupInfo,
                             &made))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 2)
            throw ProgramStartError::system(SystemMessage(error, path));
    }
    SuspendedProcess started;
    started.process.reset(made.hProcess);
    started.thread.reset(made.hThread);
    started.pid = static_cast<std::uint32_t>(made.dwProcessId);
    return started;
}

} // namespace tambrix::platform::windows
