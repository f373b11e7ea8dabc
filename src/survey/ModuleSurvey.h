#pragma once

#include "formats/DateTimeFormats.h"
#include "platform/SystemServices.h"
#include "survey/BeforeList.h"
#include "survey/CancelToken.h"
#include "survey/ResultList.h"
#include "survey/VersionReader.h"

#include <cstdint>
#include <string>

namespace tambrix {

// Decides which modules belong to the program under test: a snapshot of every loaded module before the
// program starts, and one after, which keeps the modules that are new or whose usage count grew and
// gathers their version texts, size, date and time. Owns the two snapshot lists and the version reader's
// cached key for the whole run of the program.
class ModuleSurvey {
public:
    ModuleSurvey(platform::SystemServices& services, DateTimeFormats formats);

    // Both snapshots dispatch messages after each module and end there once `cancel` is requested (the
    // designed program's AbortRequested); what they gathered up to then stays.

    // Clears the before list and fills it with every candidate module and its usage count.
    void TakeBeforeSnapshot(const std::string& programPath, const CancelToken& cancel = {});
    // Clears the result list and fills it with the candidate modules that are new since the before
    // snapshot or are used more, with their facts. Throws the run-time errors of the file facts
    // (InOutError, EncodeError) and RangeError; the records gathered before the failing module stay.
    void TakeAfterSnapshot(const std::string& programPath, const CancelToken& cancel = {});
    // False when the module is another running program's executable (a task whose executable module it
    // is has a module name other than the program's base name); true for everything else.
    bool IsCandidateModule(const std::string& programPath, std::uint16_t hModule);

    BeforeList& beforeList() { return m_before; }
    ResultList& resultList() { return m_result; }
    VersionReader& versionReader() { return m_versionReader; }
    const DateTimeFormats& formats() const { return m_formats; }
    platform::SystemServices& services() { return m_services; }

private:
    ModuleRecord recordOf(const platform::ModuleEntry& entry) const;
    void readFileFacts(ModuleRecord& record);

    platform::SystemServices& m_services;
    DateTimeFormats m_formats;
    BeforeList m_before;
    ResultList m_result;
    VersionReader m_versionReader;
};

} // namespace tambrix
