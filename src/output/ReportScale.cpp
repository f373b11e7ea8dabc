/*
 * Converts lengths between design units and printer pixels, with one shared check that keeps
 * results within 16 bits. The printable area is asked of the canvas on every call, so a job must
 * be open.
 */
#include "output/ReportScale.h"

#include "base/RunTimeError.h"

#include <cmath>

namespace tambrix {

namespace {

int checkedShort(double value) {
    const double whole = std::trunc(value);
    // Negated so that a NaN, as 0 / 0 gives, throws too.
    if (!(whole >= -32768.0 && whole <= 32767.0))
        throw RangeError();
    return static_cast<int>(whole);
}

} // namespace

int ScaleToPixels(int printableExtent, int designExtent, int units) {
    // With 7000 pixels for 6768 units, 100 units give 103.43, hence 103.
    const double perUnit = static_cast<double>(printableExtent) / designExtent;
    return checkedShort(perUnit * units);
}

int ScaleX(ReportCanvas& canvas, int units) {
    return ScaleToPixels(canvas.printableArea().width, kDesignWidth, units);
}

int ScaleY(ReportCanvas& canvas, int units) {
    return ScaleToPixels(canvas.printableArea().height, kDesignHeight, units);
}

int PixelsToDesignX(ReportCanvas& canvas, int pixels) {
    const int width = canvas.printableArea().width;
    if (width <= 0)
        throw RangeError();
    return checkedShort(static_cast<double>(kDesignWidth) / width * pixels);
}

} // namespace tambrix
