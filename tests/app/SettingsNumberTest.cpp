/*
 * Puts each text through the lenient and the strict reading of a number setting and compares both
 * outcomes with one table. The readings report trouble by exceptions, so reading() turns these
 * into values and shown() turns every outcome into text that can be compared. Both readings agree
 * on valid numbers and on range errors. They part only where the text is no whole number: lenient
 * gives 0, strict raises a conversion error.
 */
#include "app/SettingsNumber.h"

#include "base/RunTimeError.h"

#include <gtest/gtest.h>

#include <variant>

namespace tambrix::app {
namespace {

// Empty marker types. As separate types they let the variant tell the two errors apart from each
// other and from a number, and let the table name an error where a number would stand.
struct Range {};
struct Convert {};
using Reading = std::variant<int, Range, Convert>;

// Also checks the message before dropping the exception, since the variant keeps only the kind of
// error. The conversion message quotes the input unchanged. Any other exception type passes
// through and fails the test.
template <typename Read> Reading reading(Read read, const std::string& text) {
    try {
        return read(text);
    } catch (const RangeError& error) {
        EXPECT_EQ(error.text(), "Bereichsüberschreitung");
        return Range{};
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.text(), "'" + text + "' ist kein gültiger Integerwert");
        return Convert{};
    }
}

// The marker types have no equality operator and no printed form, so the variants themselves could
// not go into EXPECT_EQ. As text they can, and a failure then reads like "0" against "conversion
// error".
std::string shown(const Reading& r) {
    if (std::holds_alternative<Range>(r))
        return "range error";
    if (std::holds_alternative<Convert>(r))
        return "conversion error";
    return std::to_string(std::get<int>(r));
}

// Blanks are accepted in front of a number but not behind it, and a sign may stand before the "$"
// of a hexadecimal number: "-$10" is -16. The C form "0x10" is no number here.
TEST(SettingsNumber, LenientAndStrictReadings) {
    // A whole number must fit 32 bits first (or it is no number at all); only then is the 16-bit range
    // tested.
    const struct {
        const char* text;
        Reading lenient;
        Reading strict;
    } cases[] = {
        {"2", 2, 2},
        {"  -12", -12, -12},
        {"+7", 7, 7},
        {"$2", 2, 2},
        {"$ff", 255, 255},
        {"$7FFF", 32767, 32767},
        {"-$10", -16, -16},
        {"$FFFFFFFF", -1, -1},       // the bit pattern of -1
        {"$FFFF", Range{}, Range{}}, // 65535, not -1
        {"32767", 32767, 32767},
        {"-32768", -32768, -32768},
        {"32768", Range{}, Range{}},
        {"40000", Range{}, Range{}},
        {"-32769", Range{}, Range{}},
        {"2147483647", Range{}, Range{}},
        {"2147483648", 0, Convert{}}, // beyond 32 bits: no whole number
        {"99999999999", 0, Convert{}},
        {"", 0, Convert{}},
        {"x", 0, Convert{}},
        {"abc", 0, Convert{}},
        {"12a", 0, Convert{}},
        {"1 ", 0, Convert{}},
        {"1.5", 0, Convert{}},
        {"$", 0, Convert{}},
        {"-", 0, Convert{}},
        {"$g", 0, Convert{}},
        {"0x10", 0, Convert{}},
        {"yes", 0, Convert{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(reading(LenientSettingsNumber, c.text)), shown(c.lenient)) << "lenient";
        EXPECT_EQ(shown(reading(StrictSettingsNumber, c.text)), shown(c.strict)) << "strict";
    }
}

} // namespace
} // namespace tambrix::app
