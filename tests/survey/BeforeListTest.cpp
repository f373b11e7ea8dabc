/*
 * Fills a list with records whose names differ partly in letter case only, and tells by the handle
 * which record a lookup returned, before and after the list is emptied.
 */
#include "survey/BeforeList.h"

#include "support/NamedRecord.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

using testing::named;

// Gives 0 when no record has the name, so the records here use handles from 1 up.
std::uint16_t handleFound(const BeforeList& list, std::string_view name) {
    const ModuleRecord* record = list.find(name);
    return record ? record->hModule : 0;
}

TEST(BeforeList, FindsTheFirstRecordOfANameWithAToZInEitherCase) {
    BeforeList list;
    list.add(named("Kernel", 1));
    list.add(named("KERNEL", 2));
    list.add(named("User", 3));
    list.add(named("\xC9TAT", 4)); // only a to z fold: É and é stay apart
    EXPECT_EQ(handleFound(list, "kernel"), 1);
    EXPECT_EQ(handleFound(list, "uSER"), 3);
    EXPECT_EQ(handleFound(list, "\xC9tat"), 4);
    EXPECT_EQ(handleFound(list, "\xE9tat"), 0);
    EXPECT_EQ(handleFound(list, "KERNE"), 0);
    EXPECT_EQ(handleFound(list, ""), 0);

    list.clear();
    EXPECT_EQ(handleFound(list, "kernel"), 0);
    list.add(named("KERNEL", 5));
    EXPECT_EQ(handleFound(list, "Kernel"), 5);
}

} // namespace
} // namespace tambrix
