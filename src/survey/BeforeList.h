#pragma once

#include "survey/ModuleRecord.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrix {

// The modules loaded just before the program under test starts, in the order of the module walk.
class BeforeList {
public:
    void clear();
    void add(ModuleRecord record);

    // The first record whose name equals `name`, letter case aside (a to z taken as A to Z); nullptr when
    // none.
    const ModuleRecord* find(std::string_view name) const;

    const std::vector<ModuleRecord>& records() const { return m_records; }
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<ModuleRecord> m_records;
    // The position of the first record under each name with a to z taken as A to Z, so that a lookup costs
    // the same whatever the list's length.
    std::unordered_map<std::string, std::size_t> m_firstByName;
};

} // namespace tambrix
