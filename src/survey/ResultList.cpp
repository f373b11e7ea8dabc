#include "survey/ResultList.h"

#include "base/Collation.h"

#include <algorithm>

namespace tambrix {

namespace {

bool nameBefore(const ModuleRecord& a, const ModuleRecord& b) {
    return CollateNames(a.Name, b.Name) < 0;
}

} // namespace

void ResultList::add(ModuleRecord record) {
    if (!m_sorted) {
        m_records.push_back(std::move(record));
        return;
    }
    // After the records of equal name, so that equal names keep the order in which they came.
    const auto place = std::upper_bound(m_records.begin(), m_records.end(), record, nameBefore);
    m_records.insert(place, std::move(record));
}

void ResultList::sort() {
    std::stable_sort(m_records.begin(), m_records.end(), nameBefore);
    m_sorted = true;
}

} // namespace tambrix
