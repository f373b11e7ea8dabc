#pragma once

#include <string>

namespace tambrix::platform::windows {

// The key under which a file's full path is compared: the path with its letters folded to upper case as
// the file system folds them (CharUpperBuffW), and "/" as "\\". Two spellings of one path that differ only in
// letter case give the same key.
std::string PathKey(const std::string& path);

// `path` made absolute against the current directory (GetFullPathNameW); unchanged when that fails.
std::string FullPath(const std::string& path);

} // namespace tambrix::platform::windows
