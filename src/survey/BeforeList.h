#pragma once

#include "survey/ModuleRecord.h"

#include <string_view>
#include <vector>

namespace tambrix {

// The modules loaded just before the program under test starts, in the order of the module walk.
class BeforeList {
public:
    void clear() { m_records.clear(); }
    void add(ModuleRecord record) { m_records.push_back(std::move(record)); }

    // The first record whose name equals `name`, letter case aside (a to z taken as A to Z); nullptr when none.
    const ModuleRecord* find(std::string_view name) const;

    const std::vector<ModuleRecord>& records() const { return m_records; }
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<ModuleRecord> m_records;
};

} // namespace tambrix
