#pragma once

#include <string>

namespace tambrix::platform {

// What a machine's package database says about the installed package that owns a file.
struct PackageFacts {
    std::string name;         // "libc6"
    std::string architecture; // "amd64", "i386", "all"; empty when the record names none
    std::string version;      // "2.36-9+deb12u4"

    bool operator==(const PackageFacts&) const = default;
};

} // namespace tambrix::platform
