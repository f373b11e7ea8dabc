#pragma once

#include "survey/ModuleRecord.h"

#include <vector>

namespace tambrix {

// The modules that the program under test brought in or uses more. Records are kept in walk order until
// the list is first sorted; from then on it stays sorted by name (CollateNames) and every addition goes to
// its sorted place. Names that are equal under the collation are all kept, in the order they came.
class ResultList {
public:
    void clear() { m_records.clear(); }
    void add(ModuleRecord record);
    // Switches to sorted order, for good.
    void sort();

    bool isSorted() const { return m_sorted; }
    const std::vector<ModuleRecord>& records() const { return m_records; }
    std::size_t size() const { return m_records.size(); }

private:
    std::vector<ModuleRecord> m_records;
    bool m_sorted = false;
};

} // namespace tambrix
