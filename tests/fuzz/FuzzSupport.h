#pragma once

#include "support/TempDirectory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Helpers shared by the fuzz targets. Each target defines LLVMFuzzerTestOneInput; libFuzzer drives it in
// the fuzz build, ReplayMain.cpp feeds it the checked-in inputs in the normal test build.
namespace tambrix::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first occurrence of `marker`: the part before it and the part after it (all of
// the input and nothing when it does not occur). Lets one input carry two files.
inline std::pair<std::string_view, std::string_view> splitAt(std::string_view input,
                                                             std::string_view marker) {
    const auto at = input.find(marker);
    if (at == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, at), input.substr(at + marker.size())};
}

// A directory of this process's own under the temporary directory, for targets whose parser reads files.
// It lives for the whole run (libFuzzer calls the target millions of times) and is removed at exit.
inline const std::filesystem::path& scratchDirectory() {
    static const testing::TempDirectory directory;
    return directory.path();
}

inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

} // namespace tambrix::fuzz
