/*
 * Follows one set of start values from the designed defaults, through a reading of the settings
 * file, to a place that fits the screens. The caller owns the values and passes them by reference,
 * so a reading overwrites what an earlier one left.
 */
#include "window/StartValues.h"

#include "base/RunTimeError.h"
#include "platform/simulated/SimulatedServices.h"
#include "support/TempDirectory.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace tambrix::window {
namespace {

TEST(StartValues, DesignedValuesThenTheStartUpReading) {
    StartValues values = DesignedStartValues();
    EXPECT_EQ(values.applicationTitle, "Tambrix V2.2");
    EXPECT_EQ(values.language.value(), 0);
    EXPECT_EQ((std::array{values.left, values.top, values.width, values.height}),
              (std::array{190, 214, 649, 539}));
    EXPECT_EQ(values.columnWidths, (std::array{78, 120, 87, 81, 64, 60, 48, 52}));
    EXPECT_EQ(values.rowHeight, 15);

    testing::TempDirectory profile;
    platform::simulated::SimulatedServices services(testing::smallWorld(), profile.path().string());
    // No TAMBRIX.INI exists yet, which gives language 2. The row height follows the dpi: 16 at 96
    // dpi, so 16 * 120 / 96 = 20 here.
    LoadStartValues(values, services, 120);
    EXPECT_EQ(values.applicationTitle, "Tambrix V2.3");
    EXPECT_EQ(values.language.value(), 2);
    EXPECT_EQ(values.rowHeight, 20);

    profile.write("TAMBRIX.INI", "[Init]\nLanguage=x\n");
    LoadStartValues(values, services, 96);
    EXPECT_EQ(values.language.value(), 1);
    EXPECT_EQ(values.rowHeight, 16);

    // A failing reading leaves what was read before it.
    profile.write("TAMBRIX.INI", "[Init]\nLanguage=-40000\n");
    // Fresh values, so the designed title and row height show that the reading failed before
    // either was replaced. Unlike x, which reads as language 1, -40000 is a well-formed number and
    // raises RangeError.
    StartValues failed = DesignedStartValues();
    EXPECT_THROW(LoadStartValues(failed, services, 96), RangeError);
    EXPECT_EQ(failed.applicationTitle, "Tambrix V2.2");
    EXPECT_EQ(failed.rowHeight, 15);
}

// The saved place is kept on a screen of the desktop; the primary screen comes first in the list.
TEST(StartValues, BoundsOnNoScreenMoveToThePrimaryScreensCorner) {
    // The primary screen's corner is not 0,0, so a move to the origin would not pass for a move to
    // that corner.
    const std::vector<WindowFrame> twoScreens{{100, 50, 1024, 768}, {-1280, 0, 1280, 1024}};
    const struct {
        const char* name;
        std::vector<WindowFrame> screens;
        WindowFrame saved;
        WindowFrame placed;
    } cases[] = {
        {"on the second screen", twoScreens, {-900, 100, 649, 539}, {-900, 100, 649, 539}},
        {"on no screen", twoScreens, {-900, 5000, 649, 539}, {100, 50, 649, 539}},
        {"no screen known", {}, {-900, 5000, 649, 539}, {-900, 5000, 649, 539}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartValues values = DesignedStartValues();
        values.left = c.saved.left;
        values.top = c.saved.top;
        KeepOnAScreen(values, c.screens);
        EXPECT_EQ((WindowFrame{values.left, values.top, values.width, values.height}), c.placed);
    }
}

} // namespace
} // namespace tambrix::window
