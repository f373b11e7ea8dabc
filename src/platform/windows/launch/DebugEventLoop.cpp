#include "platform/windows/launch/DebugEventLoop.h"

#include "platform/windows/WideText.h"
#include "platform/windows/launch/ModulePath.h"

#include <vector>

namespace tambrix::platform::windows {
namespace {

// The breakpoint that the 32-bit loader of a 64-bit system raises in a 32-bit process.
constexpr DWORD kWow64Breakpoint = 0x4000001F;

// A handle of ours to the same process, valid after the system has closed the event's own.
UniqueHandle duplicateOf(HANDLE process) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return {};
    return UniqueHandle(copy);
}

std::uintptr_t addressOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

} // namespace

bool DebugEventLoop::handleNext(unsigned long timeoutMs) {
    DEBUG_EVENT event{};
    if (!::WaitForDebugEvent(&event, timeoutMs))
        return false;
    DWORD status = DBG_CONTINUE;
    const auto pid = static_cast<std::uint32_t>(event.dwProcessId);
    switch (event.dwDebugEventCode) {
    case CREATE_PROCESS_DEBUG_EVENT:
        onCreateProcess(event);
        break;
    case LOAD_DLL_DEBUG_EVENT:
        onLoadDll(event);
        break;
    case UNLOAD_DLL_DEBUG_EVENT:
        m_table.unloaded(pid, addressOf(event.u.UnloadDll.lpBaseOfDll));
        break;
    case EXIT_PROCESS_DEBUG_EVENT:
        m_table.ended(pid);
        m_followed.erase(pid);
        m_pastLoaderBreakpoint.erase(pid);
        break;
    case EXCEPTION_DEBUG_EVENT:
        status = onException(event);
        break;
    case OUTPUT_DEBUG_STRING_EVENT:
        break;
    default: // threads that begin or end, RIP events
        m_table.touched();
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    return true;
}

void DebugEventLoop::onCreateProcess(const DEBUG_EVENT& event) {
    const CREATE_PROCESS_DEBUG_INFO& info = event.u.CreateProcessInfo;
    // The file handle is ours to close; the process and thread handles the system closes itself.
    const UniqueHandle file(info.hFile);
    std::string executable = LoaderPathOf(info.hProcess, info.lpBaseOfImage);
    if (executable.empty())
        executable = DebuggeeImageName(info.hProcess, info.lpImageName, info.fUnicode != 0);
    if (executable.empty())
        executable = FinalPathOf(file.get());
    const auto pid = static_cast<std::uint32_t>(event.dwProcessId);
    m_followed.insert(pid);
    m_table.started(pid, duplicateOf(info.hProcess), std::move(executable), addressOf(info.lpBaseOfImage));
}

void DebugEventLoop::onLoadDll(const DEBUG_EVENT& event) {
    const LOAD_DLL_DEBUG_INFO& info = event.u.LoadDll;
    const UniqueHandle file(info.hFile);
    // The name the process's loader gives the module, as the module snapshots of other processes give
    // theirs, so that one file is one module in both; the file's own final path only where the loader
    // names none (under Wine the two differ for Wine's own DLLs).
    HANDLE process = ::OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, event.dwProcessId);
    const UniqueHandle owned(process);
    std::string path = DebuggeeImageName(process, info.lpImageName, info.fUnicode != 0);
    if (path.empty())
        path = LoaderPathOf(process, info.lpBaseOfDll);
    if (path.empty())
        path = FinalPathOf(file.get());
    if (!path.empty())
        m_table.loaded(static_cast<std::uint32_t>(event.dwProcessId), addressOf(info.lpBaseOfDll),
                       std::move(path));
    else
        m_table.touched();
}

unsigned long DebugEventLoop::onException(const DEBUG_EVENT& event) {
    m_table.touched();
    const EXCEPTION_DEBUG_INFO& info = event.u.Exception;
    const DWORD code = info.ExceptionRecord.ExceptionCode;
    const auto pid = static_cast<std::uint32_t>(event.dwProcessId);
    // Each process's loader stops once at a breakpoint for its debugger; that one is ours to pass over.
    // Every other exception is the program's own, left to its handlers as if no debugger were there.
    if (info.dwFirstChance && (code == EXCEPTION_BREAKPOINT || code == kWow64Breakpoint) &&
        m_pastLoaderBreakpoint.insert(pid).second) {
        // The loader has listed the modules mapped before it ran (the executable, ntdll) by now: they take
        // the names it gives them, as every later module does.
        HANDLE process = ::OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, event.dwProcessId);
        const UniqueHandle owned(process);
        m_table.renamed(pid, [process](std::uintptr_t base) {
            return LoaderPathOf(process, reinterpret_cast<const void*>(base));
        });
        return DBG_CONTINUE;
    }
    return static_cast<unsigned long>(DBG_EXCEPTION_NOT_HANDLED);
}

void DebugEventLoop::detachAll() {
    ::DebugSetProcessKillOnExit(FALSE);
    for (const std::uint32_t pid : m_followed)
        ::DebugActiveProcessStop(pid);
    m_followed.clear();
}

} // namespace tambrix::platform::windows
