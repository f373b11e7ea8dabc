#include "window/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace tambrix::window {
namespace {

TEST(ScreenPlacement, AWindowOnNoScreenMovesToThePrimaryScreen) {
    const WindowFrame left{0, 0, 1920, 1080};
    const WindowFrame right{1920, 0, 1280, 1024};
    const struct {
        WindowFrame saved;
        std::vector<WindowFrame> screens;
        WindowFrame placed;
    } cases[] = {
        {{100, 100, 643, 448}, {left}, {100, 100, 643, 448}},
        {{2500, 300, 643, 448}, {left, right}, {2500, 300, 643, 448}}, // on the second monitor
        {{2500, 300, 643, 448}, {left}, {0, 0, 643, 448}},             // the second monitor is gone
        {{1900, 300, 643, 448}, {left}, {0, 0, 643, 448}},             // 20 pixels are too few to grab
        {{1888, 1048, 643, 448}, {left}, {1888, 1048, 643, 448}},      // 32 x 32 pixels are enough
        {{-8, -8, 643, 448}, {left}, {-8, -8, 643, 448}},              // a frame a little off the edge
        {{0, -30000, 643, 448}, {left}, {0, 0, 643, 448}},
        {{1910, 10, 10, 10}, {left}, {1910, 10, 10, 10}}, // a tiny window shown whole
        {{1915, 10, 10, 10}, {left}, {0, 0, 10, 10}},
        {{32767, 32767, 32767, 32767}, {left}, {0, 0, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.left) + "," + std::to_string(c.saved.top));
        EXPECT_EQ(PlacedOnAScreen(c.saved, c.screens, c.screens.front()), c.placed)
            << c.saved.left << "," << c.saved.top;
    }
    EXPECT_EQ(PlacedOnAScreen({1300, 0, 643, 448}, {right, left}, right), (WindowFrame{1300, 0, 643, 448}));
    EXPECT_EQ(PlacedOnAScreen({5000, 0, 643, 448}, {right, left}, right), (WindowFrame{1920, 0, 643, 448}));
}

} // namespace
} // namespace tambrix::window
