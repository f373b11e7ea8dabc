#include "base/Collation.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

TEST(CollateNames, OrdersByClassThenValueIgnoringCase) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"KERNEL", "kernel", 0}, {"GDI", "kernel", -1},
        {"user", "GDI", 1},      {"A_B", "A1B", -1}, // punctuation before digits
        {"A1B", "AAB", -1},                          // digits before letters
        {"A_B", "AZB", -1},      // '_' (0x5F) sorts before letters although 'Z' is smaller than '_'
        {"A~", "A!", 1},         // within punctuation by byte value
        {"A\xE4", "AZ", -1},     // a byte above 127 is no ASCII letter
        {"MOUSE", "MOUSEX", -1}, // a prefix sorts first
        {"", "A", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = CollateNames(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
        const int reverse = CollateNames(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NamesEqualIgnoringCase, OnlyAsciiLettersFold) {
    EXPECT_TRUE(NamesEqualIgnoringCase("Kernel", "KERNEL"));
    EXPECT_FALSE(NamesEqualIgnoringCase("KERNEL", "KERNEL "));
    EXPECT_FALSE(NamesEqualIgnoringCase("\xE4", "\xC4")); // a-umlaut and A-umlaut stay different
}

} // namespace
} // namespace tambrix
