#pragma once

#include <filesystem>
#include <optional>

namespace tambrix {

// Where a file written at `path` belongs when symbolic links are to stay: `path` itself unless it is a
// symbolic link, otherwise the file its chain of links ends at, which need not exist yet. A relative link
// counts from the directory that holds it. Replacing the result (a rename over it) changes the file and
// keeps every link. nullopt when a link cannot be read or the chain has more than 40 links (a loop).
std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& path);

} // namespace tambrix
