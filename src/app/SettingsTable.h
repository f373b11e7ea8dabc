#pragma once

#include <array>
#include <string_view>

namespace tambrix::app {

// The settings file's name; it lives in the profile directory of the back end.
inline constexpr std::string_view SettingsFileName = "TAMBRIX.INI";

// How a settings value is read.
enum class SettingReading {
    Text,          // used as it is
    Switch,        // on only when the text is exactly "1"
    LenientNumber, // LenientSettingsNumber
    StrictNumber,  // StrictSettingsNumber
};

// One key of the settings file with its default (the value when the key is absent).
struct SettingKey {
    std::string_view section;
    std::string_view name;
    std::string_view defaultValue;
    SettingReading reading;
};

// Every key the program reads and writes.
namespace settings {

inline constexpr SettingKey Programm{"Init", "Programm", "", SettingReading::Text};
inline constexpr SettingKey Language{"Init", "Language", "2", SettingReading::LenientNumber};
inline constexpr SettingKey WaitForAnswer{"Init", "WaitForAnswer", "0", SettingReading::Switch};

// The main window's outer size and the top-left corner of its frame, in the order they are read.
inline constexpr SettingKey WindowHeight{"Window", "Height", "448", SettingReading::StrictNumber};
inline constexpr SettingKey WindowWidth{"Window", "Width", "643", SettingReading::StrictNumber};
inline constexpr SettingKey WindowTop{"Window", "Top", "0", SettingReading::StrictNumber};
inline constexpr SettingKey WindowLeft{"Window", "Left", "0", SettingReading::StrictNumber};

// The widths of grid columns 0 to 7, in column order.
inline constexpr std::array<SettingKey, 8> ColumnWidths{{
    {"Table", "Name", "78", SettingReading::StrictNumber},
    {"Table", "Productname", "120", SettingReading::StrictNumber},
    {"Table", "Filename", "87", SettingReading::StrictNumber},
    {"Table", "Fileversion", "81", SettingReading::StrictNumber},
    {"Table", "Filesize", "64", SettingReading::StrictNumber},
    {"Table", "Filedate", "60", SettingReading::StrictNumber},
    {"Table", "Filetime", "48", SettingReading::StrictNumber},
    {"Table", "Checksum", "52", SettingReading::StrictNumber},
}};

} // namespace settings

} // namespace tambrix::app
