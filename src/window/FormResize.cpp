#include "window/FormResize.h"

namespace tambrix::window {

GridSize FormResizeGridSize(int outerWidth, int outerHeight, int clientWidth, int clientHeight) {
    return {outerWidth > 643 ? clientWidth - 20 : 617, outerHeight > 159 ? clientHeight - 70 : 159};
}

} // namespace tambrix::window
