#include "base/LinkTarget.h"

#include <system_error>

namespace tambrix {

namespace {

// As many links as the kernel follows in one path lookup before it reports a loop.
constexpr int kMaxLinks = 40;

} // namespace

std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
            return current;
        std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error)
            return std::nullopt;
        // Not normalised: ".." in a link counts from where the kernel finds the link's directory, which
        // may itself be reached through a link.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

} // namespace tambrix
