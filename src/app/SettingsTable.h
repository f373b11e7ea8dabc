#pragma once

#include "survey/ResultColumns.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

namespace detail {

// The decimal digits of a number that is not negative, ended by a zero byte.
constexpr std::array<char, 12> DecimalText(int number) {
    std::array<char, 12> text{};
    std::size_t length = 0;
    do {
        text[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    std::reverse(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    return text;
}

// Each result column's designed width as text, which the default of its width's key points at.
inline constexpr auto DesignedWidthTexts = [] {
    std::array<std::array<char, 12>, ResultColumnCount> texts{};
    for (std::size_t column = 0; column < texts.size(); ++column)
        texts[column] = DecimalText(ResultColumns[column].designedWidth);
    return texts;
}();

} // namespace detail

// Every key the program reads and writes.
namespace settings {

inline constexpr SettingKey Programm{"Init", "Programm", "", SettingReading::Text};
inline constexpr SettingKey Language{"Init", "Language", "2", SettingReading::LenientNumber};
inline constexpr SettingKey WaitForAnswer{"Init", "WaitForAnswer", "0", SettingReading::Switch};
// The window's switch that ends the checked program after each check, as --end does; off by default.
inline constexpr SettingKey EndProgram{"Init", "EndProgram", "0", SettingReading::Switch};

// The programs the window checked last, newest first, in [Recent]: what its path field completes from.
inline constexpr std::array<SettingKey, 10> RecentPrograms{{
    {"Recent", "Program1", "", SettingReading::Text},
    {"Recent", "Program2", "", SettingReading::Text},
    {"Recent", "Program3", "", SettingReading::Text},
    {"Recent", "Program4", "", SettingReading::Text},
    {"Recent", "Program5", "", SettingReading::Text},
    {"Recent", "Program6", "", SettingReading::Text},
    {"Recent", "Program7", "", SettingReading::Text},
    {"Recent", "Program8", "", SettingReading::Text},
    {"Recent", "Program9", "", SettingReading::Text},
    {"Recent", "Program10", "", SettingReading::Text},
}};

// The main window's outer size and the top-left corner of its frame, in the order they are read.
inline constexpr SettingKey WindowHeight{"Window", "Height", "448", SettingReading::StrictNumber};
inline constexpr SettingKey WindowWidth{"Window", "Width", "643", SettingReading::StrictNumber};
inline constexpr SettingKey WindowTop{"Window", "Top", "0", SettingReading::StrictNumber};
inline constexpr SettingKey WindowLeft{"Window", "Left", "0", SettingReading::StrictNumber};

// The widths of the grid's columns in [Table], in column order: the keys and designed widths of
// ResultColumns.
inline constexpr std::array<SettingKey, ResultColumnCount> ColumnWidths = [] {
    std::array<SettingKey, ResultColumnCount> keys{};
    for (std::size_t column = 0; column < keys.size(); ++column)
        keys[column] = {"Table", ResultColumns[column].widthKey, detail::DesignedWidthTexts[column].data(),
                        SettingReading::StrictNumber};
    return keys;
}();

} // namespace settings

} // namespace tambrix::app
