#pragma once

#include <string>
#include <vector>

namespace tambrix::platform {

// One folder of a machine whose files the window's file dialog lists through the services: its absolute
// path as the machine writes it ("C:\APPS", "C:\"), and the names of its subfolders and of its files, each
// sorted by name.
struct FolderListing {
    std::string path;
    std::vector<std::string> folders;
    std::vector<std::string> files;

    bool operator==(const FolderListing&) const = default;
};

} // namespace tambrix::platform
