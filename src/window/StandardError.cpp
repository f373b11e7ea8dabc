#include "window/StandardError.h"

#include <cstddef>
#include <utility>

namespace tambrix::window {

namespace {

constexpr std::size_t kTitleLimit = 63; // UTF-16 code units

// The length of the UTF-8 sequence that begins with `lead`, and how many UTF-16 units its character takes.
// A byte that begins no sequence stands for itself, one unit.
std::pair<std::size_t, std::size_t> sequenceOf(unsigned char lead) {
    if (lead >= 0xF0)
        return {4, 2};
    if (lead >= 0xE0)
        return {3, 1};
    if (lead >= 0xC0)
        return {2, 1};
    return {1, 1};
}

std::string cutTitle(const std::string& title) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < title.size()) {
        const auto [bytes, width] = sequenceOf(static_cast<unsigned char>(title[at]));
        if (units + width > kTitleLimit)
            break;
        units += width;
        at += bytes;
    }
    return title.substr(0, at);
}

} // namespace

StandardError StandardErrorFor(const std::string& applicationTitle, const std::string& errorText) {
    return {errorText + ".", cutTitle(applicationTitle)};
}

} // namespace tambrix::window
