#pragma once

#include "window/FormDesign.h"

#include <optional>

namespace tambrix::shell::win32 {

// The Win32 identifiers of the main window's controls and menu entries: each Control has one, unique among
// both, so that a WM_COMMAND names what it came from (and tests find a control with GetDlgItem). They lie
// above IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape.
inline constexpr int kFirstControlId = 100;

constexpr int IdOf(window::Control control) {
    return kFirstControlId + static_cast<int>(control);
}

// The control or menu entry of an identifier; none for one that is not the main window's.
constexpr std::optional<window::Control> ControlOfId(int id) {
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(window::kControlCount))
        return std::nullopt;
    return static_cast<window::Control>(id - kFirstControlId);
}

// The About dialog's controls (its OK button is IDOK).
inline constexpr int kAboutSymbolId = 201;
inline constexpr int kAboutGroupId = 202;
inline constexpr int kAboutLabelId = 203;

} // namespace tambrix::shell::win32
