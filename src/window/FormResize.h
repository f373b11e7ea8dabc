#pragma once

namespace tambrix::window {

// The result grid's width and height in pixels.
struct GridSize {
    int width;
    int height;
};

// The grid's size for a window size: the client size less 20 across and 70 down, but never narrower
// than 617 while the outer width is 643 or less, nor lower than 159 while the outer height is 159 or
// less. These numbers are not scaled to the screen.
GridSize FormResizeGridSize(int outerWidth, int outerHeight, int clientWidth, int clientHeight);

} // namespace tambrix::window
