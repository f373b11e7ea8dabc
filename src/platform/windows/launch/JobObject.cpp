#include "platform/windows/launch/JobObject.h"

#include "platform/ProgramStartError.h"
#include "platform/windows/SystemMessage.h"

#include <cstddef>

namespace tambrix::platform::windows {

JobObject::JobObject() : m_job(::CreateJobObjectW(nullptr, nullptr)) {
    if (!m_job)
        throw ProgramStartError::system(SystemMessage(::GetLastError()));
}

void JobObject::assign(HANDLE process) {
    if (!::AssignProcessToJobObject(m_job.get(), process))
        throw ProgramStartError::system(SystemMessage(::GetLastError()));
}

JobObject::Count JobObject::count() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(m_job.get(), JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr))
        return {};
    return {accounting.ActiveProcesses, accounting.TotalProcesses};
}

std::vector<std::uint32_t> JobObject::processIds() const {
    // The list is a count and an array of ids; a list too short for every id says how many there are.
    std::size_t room = 16;
    for (;;) {
        std::vector<std::byte> buffer(offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) +
                                      room * sizeof(ULONG_PTR));
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
        const BOOL done = ::QueryInformationJobObject(m_job.get(), JobObjectBasicProcessIdList, list,
                                                      static_cast<DWORD>(buffer.size()), nullptr);
        if (!done && ::GetLastError() != ERROR_MORE_DATA)
            return {};
        if (done && list->NumberOfProcessIdsInList == list->NumberOfAssignedProcesses) {
            std::vector<std::uint32_t> ids;
            for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
                ids.push_back(static_cast<std::uint32_t>(list->ProcessIdList[i]));
            return ids;
        }
        room = list->NumberOfAssignedProcesses > room ? list->NumberOfAssignedProcesses + 8 : room * 2;
    }
}

void JobObject::terminate(unsigned exitCode) {
    ::TerminateJobObject(m_job.get(), exitCode);
}

} // namespace tambrix::platform::windows
