/*
 * Keeps module records in the order they came, with a name index beside them that holds positions,
 * so both must be filled and cleared together.
 */
#include "survey/BeforeList.h"

#include "base/AsciiCase.h"

namespace tambrix {

void BeforeList::clear() {
    m_records.clear();
    m_firstByName.clear();
}

void BeforeList::add(ModuleRecord record) {
    // The size before push_back is the new record's position, and the name must be read before the
    // record is moved away.
    m_firstByName.try_emplace(UpperAscii(record.Name), m_records.size()); // a later equal name stays unfound
    m_records.push_back(std::move(record));
}

const ModuleRecord* BeforeList::find(std::string_view name) const {
    const auto found = m_firstByName.find(UpperAscii(name));
    return found == m_firstByName.end() ? nullptr : &m_records[found->second];
}

} // namespace tambrix
