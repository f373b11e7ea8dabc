/*
 * Keeps a window reachable by testing its saved frame against each screen in turn, with the
 * primary screen's corner as the fallback. Width and height must both fit on the same screen, so
 * pieces on two screens do not add up.
 */
#include "window/ScreenPlacement.h"

#include <algorithm>

namespace tambrix::window {

namespace {

// The least piece of the window that a user can still see and grab with the mouse.
constexpr int MinimumVisible = 32;

int overlap(int begin, int length, int otherBegin, int otherLength) {
    // Widened before adding, so a large saved position cannot overflow. A frame at 1900, 649 wide,
    // overlaps a screen from 0 to 1920 by 20, too little for the 32 wanted.
    const long long end = std::min<long long>(static_cast<long long>(begin) + length,
                                              static_cast<long long>(otherBegin) + otherLength);
    return static_cast<int>(std::max<long long>(0, end - std::max(begin, otherBegin)));
}

} // namespace

WindowFrame PlacedOnAScreen(const WindowFrame& frame, const std::vector<WindowFrame>& screens,
                            const WindowFrame& primary) {
    // At least 1 is wanted, so an empty frame never counts as visible.
    const int wantedWide = std::clamp(frame.width, 1, MinimumVisible);
    const int wantedHigh = std::clamp(frame.height, 1, MinimumVisible);
    for (const WindowFrame& screen : screens) {
        if (overlap(frame.left, frame.width, screen.left, screen.width) >= wantedWide &&
            overlap(frame.top, frame.height, screen.top, screen.height) >= wantedHigh)
            return frame;
    }
    return {primary.left, primary.top, frame.width, frame.height};
}

} // namespace tambrix::window
