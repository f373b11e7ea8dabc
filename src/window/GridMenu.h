#pragma once

#include "base/Language.h"

#include <array>

namespace tambrix::window {

// What the grid's context menu (a right click on a row) does with that row.
enum class RowCommand {
    CopyRow,    // the row as Copy to Clipboard writes it
    CopyPath,   // the module file's path
    OpenFolder, // the folder that holds the module file, in the desktop's file manager
};

struct RowCommandDesign {
    RowCommand command;
    const char* caption; // UTF-8, "&" before the underlined letter
};

// The context menu's items from top to bottom, in `language`. The menu is an addition to the designed
// form, so it is kept out of FormDesign's controls.
std::array<RowCommandDesign, 3> GridMenuItems(Language language);

} // namespace tambrix::window
