/*
 * Compares the loaded modules at two moments: the before snapshot records names and usage counts,
 * and the after snapshot keeps the modules that are new or whose count has risen. The before
 * snapshot must therefore be taken first. Both walk the modules, pass over those that
 * IsCandidateModule rejects, and dispatch messages after each module so that a cancel can arrive
 * during the walk. Version and file facts are read only for modules that the after snapshot keeps.
 */
#include "survey/ModuleSurvey.h"

#include "base/AsciiCase.h"
#include "base/DosStamp.h"
#include "base/PathText.h"
#include "base/RunTimeError.h"

#include <limits>

namespace tambrix {

ModuleSurvey::ModuleSurvey(platform::SystemServices& services, DateTimeFormats formats)
    : m_services(services), m_formats(std::move(formats)), m_versionReader(services) {}

bool ModuleSurvey::IsCandidateModule(const std::string& programPath, std::uint16_t hModule) {
    const char separator = m_services.pathRules().separator;
    // The file name up to its first dot, in upper case: Demo.exe gives DEMO, and my.app.exe gives
    // MY.
    const std::string baseName = UpperAscii(NthField(FileNamePart(programPath, separator), '.', 1));
    // Only the tasks of this handle matter; the back end may answer that from an index of its task table.
    for (const platform::TaskEntry& task : m_services.tasksOfModule(hModule))
        if (UpperAscii(NthField(task.moduleName, '\0', 1)) != baseName)
            return false;
    // Also reached when the handle has no task at all, so a module that no task runs from is a
    // candidate. One task of another name is enough to reject it.
    return true;
}

ModuleRecord ModuleSurvey::recordOf(const platform::ModuleEntry& entry) const {
    const TextEncoding encoding = m_services.textEncoding();
    ModuleRecord record;
    record.hModule = entry.handle;
    record.Name = CutText(UpToZero(entry.name), ModuleRecord::NameLength, encoding);
    record.Path = CutText(UpToZero(entry.path), ModuleRecord::PathLength, encoding);
    // Throws RangeError for a count above 32 767, which ends the snapshot under way.
    record.Usage = UsageField(entry.usage);
    return record;
}

void ModuleSurvey::TakeBeforeSnapshot(const std::string& programPath, const CancelToken& cancel) {
    m_before.clear();
    const auto modules = m_services.walkModules();
    platform::ModuleEntry entry;
    while (modules->next(entry)) {
        if (IsCandidateModule(programPath, entry.handle))
            m_before.add(recordOf(entry));
        // Dispatched before the token is looked at, so a cancel made by one of these messages ends
        // the walk at this module. The records gathered so far stay in the list.
        m_services.dispatchMessages();
        if (cancel.requested())
            break;
    }
}

void ModuleSurvey::TakeAfterSnapshot(const std::string& programPath, const CancelToken& cancel) {
    m_result.clear();
    const TextEncoding encoding = m_services.textEncoding();
    const auto modules = m_services.walkModules();
    platform::ModuleEntry entry;
    while (modules->next(entry)) {
        if (IsCandidateModule(programPath, entry.handle)) {
            // Cut exactly as recordOf cuts it; an uncut longer name would never match its record
            // in the before list and would pass as new.
            const std::string name = CutText(UpToZero(entry.name), ModuleRecord::NameLength, encoding);
            const ModuleRecord* before = m_before.find(name);
            // With 2 before, a count of 3 is recorded, while 2 or 1 is not. Where several before
            // records share the name, the first one's count decides.
            if (!before || static_cast<int>(entry.usage) > static_cast<int>(before->Usage)) {
                ModuleRecord record = recordOf(entry);
                record.FileVersion = CutText(m_versionReader.ReadVersionValue(record.Path, "FileVersion"),
                                             ModuleRecord::FileVersionLength, encoding);
                record.ProductName = CutText(m_versionReader.ReadVersionValue(record.Path, "ProductName"),
                                             ModuleRecord::ProductNameLength, encoding);
                record.ProductVersion =
                    CutText(m_versionReader.ReadVersionValue(record.Path, "ProductVersion"),
                            ModuleRecord::ProductVersionLength, encoding);
                readFileFacts(record);
                m_result.add(std::move(record));
            }
        }
        m_services.dispatchMessages();
        if (cancel.requested())
            break;
    }
}

void ModuleSurvey::readFileFacts(ModuleRecord& record) {
    // A missing file is no error: the module stays in the result with size 0 and the placeholder
    // texts.
    if (!m_services.fileExists(record.Path)) {
        record.FileSize = 0;
        record.FileTime = ModuleRecord::MissingText;
        record.FileDate = ModuleRecord::MissingText;
        return;
    }
    const TextEncoding encoding = m_services.textEncoding();
    {
        const auto file = m_services.openForReading(record.Path);
        const std::int64_t length = file->length();
        // The size field is signed 32-bit: 2 147 483 647 bytes still fit, one more throws. The
        // record is then not added, but those before it remain.
        if (length < 0 || length > std::numeric_limits<std::int32_t>::max())
            throw RangeError();
        record.FileSize = static_cast<std::int32_t>(length);
    }
    std::uint32_t stamp = 0;
    {
        // Opened anew for the stamp, after the reader used for the length has gone out of scope.
        const auto file = m_services.openForReading(record.Path);
        stamp = file->dosStamp();
    }
    const FileDateTime when = DecodeDosStamp(stamp);
    record.FileTime = m_formats.fileTimeText(when.time, encoding);
    record.FileDate = m_formats.fileDateText(when.date, encoding);
}

} // namespace tambrix
