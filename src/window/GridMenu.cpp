#include "window/GridMenu.h"

namespace tambrix::window {

std::array<RowCommandDesign, 3> GridMenuItems(Language language) {
    if (language == Language::German)
        return {{{RowCommand::CopyRow, "Zeile &kopieren"},
                 {RowCommand::CopyPath, "&Pfad kopieren"},
                 {RowCommand::OpenFolder, "&Ordner öffnen"}}};
    return {{{RowCommand::CopyRow, "&Copy row"},
             {RowCommand::CopyPath, "Copy &path"},
             {RowCommand::OpenFolder, "&Open containing folder"}}};
}

} // namespace tambrix::window
