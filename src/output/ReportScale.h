#pragma once

#include "output/ReportCanvas.h"

namespace tambrix {

// The report is designed on a landscape page of 6768 by 4752 units.
inline constexpr int kDesignWidth = 6768;
inline constexpr int kDesignHeight = 4752;

// A position in design units scaled to printer pixels: the printable extent divided by the design extent,
// then multiplied by `units`, in floating point, with the fraction dropped. Throws RangeError when the
// result lies outside -32768 to 32767.
int ScaleToPixels(int printableExtent, int designExtent, int units);

// ScaleToPixels across and down the page, from the printable area the canvas has at this moment.
int ScaleX(ReportCanvas& canvas, int units);
int ScaleY(ReportCanvas& canvas, int units);

// A width measured in printer pixels expressed in design units across the page, the fraction dropped.
int PixelsToDesignX(ReportCanvas& canvas, int pixels);

} // namespace tambrix
