#include "survey/ResultList.h"

#include "support/NamedRecord.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using testing::named;

std::vector<std::uint16_t> handles(const ResultList& list) {
    std::vector<std::uint16_t> out;
    for (const ModuleRecord& record : list.records())
        out.push_back(record.hModule);
    return out;
}

TEST(ResultList, KeepsWalkOrderUntilSortedThenInsertsInPlace) {
    ResultList list;
    list.add(named("USER", 1));
    list.add(named("gdi", 2));
    list.add(named("GDI", 3)); // equal under the collation: kept, after the first
    list.add(named("COMMDLG", 4));
    EXPECT_EQ(handles(list), (std::vector<std::uint16_t>{1, 2, 3, 4}));

    list.sort();
    EXPECT_EQ(handles(list), (std::vector<std::uint16_t>{4, 2, 3, 1}));

    list.add(named("Gdi", 5));
    list.add(named("AAA", 6));
    EXPECT_EQ(handles(list), (std::vector<std::uint16_t>{6, 4, 2, 3, 5, 1}));

    // Sorted stays sorted after clearing: a later check inserts every record at its place.
    list.clear();
    list.add(named("USER", 7));
    list.add(named("GDI", 8));
    list.add(named("gdi", 9));
    EXPECT_EQ(handles(list), (std::vector<std::uint16_t>{8, 9, 7}));
}

} // namespace
} // namespace tambrix
