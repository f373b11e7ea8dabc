#pragma once

#include "app/SettingsFile.h"
#include "base/Config.h"
#include "window/StartupWindow.h"

#include <string_view>

namespace tambrix::window {

// The application's title from the program's entry until the settings have been read, and after. The
// designed form carries an older version in its title; reading the settings puts in the program's own.
inline constexpr std::string_view TitleAtEntry = "Tambrix V2.2";
inline constexpr std::string_view TitleAfterSettings = "Tambrix V" TAMBRIX_VERSION;

// The settings part of the main window's creation handler (FormCreate), after the window has been built
// with its designed values, the second instance has been started and the snapshot lists exist. In this
// order: read the settings and apply each right after it is read (path, language, the title
// "Tambrix V2.3", the extended-search switch, height, width, top and left, the eight column widths); the
// default row height from the screen's dpi (a sixth of an inch); the language normalised to 1 or 2 and
// written to the file at once; the captions in that language. A run-time error from a reading (ConvertError,
// RangeError) leaves it there: every later step is skipped and nothing done before is undone; the caller
// shows it under the title in force.
void ReadStartSettings(StartupWindow& window, app::SettingsFile& settings);

// The main window's close handler (FormClose): writes the path, the extended-search switch, the normal
// frame's height, width, top and left, the eight column widths and the language, in this order, and
// saves the file in one step.
void WriteCloseSettings(const StartupWindow& window, app::SettingsFile& settings);

} // namespace tambrix::window
