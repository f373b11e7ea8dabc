/*
 * Checks the conversion from UTF-8 to UTF-16 and back.
 */
#include "platform/windows/WideText.h"

#include <gtest/gtest.h>

using namespace tambrix::platform::windows;

TEST(WideText, TextsCrossBothWaysUnchanged) {
    for (const char* text : {"", "C:\\Windows\\notepad.exe", "Größe", "日本語", "\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Narrow(Widen(text)), text);
    }
    // Pins one direction, since a round trip would hide two matching mistakes.
    EXPECT_EQ(Widen("\xC3\xA4"), std::wstring(L"\u00E4"));
}
