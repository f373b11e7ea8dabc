#include "survey/BeforeList.h"

#include "survey/Collation.h"

namespace tambrix {

const ModuleRecord* BeforeList::find(std::string_view name) const {
    for (const ModuleRecord& record : m_records)
        if (NamesEqualIgnoringCase(record.Name, name))
            return &record;
    return nullptr;
}

} // namespace tambrix
