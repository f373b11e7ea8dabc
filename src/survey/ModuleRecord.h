#pragma once

#include "formats/DateTimeFormats.h"

#include <cstdint>
#include <string>

namespace tambrix {

// The facts of one module in a snapshot. Texts are cut to their field lengths when the record is made.
struct ModuleRecord {
    static constexpr std::size_t NameLength = 255;
    static constexpr std::size_t FileVersionLength = 20;
    static constexpr std::size_t ProductNameLength = 40;
    static constexpr std::size_t ProductVersionLength = 20;
    static constexpr std::size_t PathLength = 255;
    static constexpr std::size_t FileTimeLength = FileTimeFieldLength;
    static constexpr std::size_t FileDateLength = FileDateFieldLength;
    // What FileTime and FileDate hold for a file that is missing.
    static constexpr const char* MissingText = "???";

    std::uint16_t hModule = 0;
    std::string Name;
    std::int16_t Usage = 0;
    std::string FileVersion;
    std::string ProductName;
    std::string ProductVersion;
    std::string Path;
    std::int32_t FileSize = 0;
    std::string FileTime;
    std::string FileDate;
};

// The usage count as the record's signed 16-bit field holds it. Throws RangeError above 32 767.
std::int16_t UsageField(unsigned usage);

} // namespace tambrix
