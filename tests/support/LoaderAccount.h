#pragma once

#include "support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tambrix::testing {

// What the dynamic loader itself reported of the files it loaded, in the accounts that processes run with
// LD_DEBUG=files,libs and LD_DEBUG_OUTPUT=<directory>/ld wrote there (one file per process): the truth for a
// file set. Each file by its canonical path: the loader itself, and every object that it searched and mapped
// or was asked to open by path. The executables are not among them: the loader names them only by their
// command names.
inline std::set<std::string> LoaderAccountIn(const std::filesystem::path& directory) {
    std::set<std::string> files;
    const auto add = [&files](const std::string& path) {
        std::error_code error;
        const auto canonical = std::filesystem::canonical(path, error);
        if (!error)
            files.insert(canonical.string());
    };
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream account(entry.path());
        std::string text;
        std::string tried; // the last file the search tried: the one it mapped when a link map follows
        while (std::getline(account, text)) {
            const auto at = [&text](const char* what) { return text.find(what); };
            if (const auto trying = at("trying file="); trying != std::string::npos) {
                tried = text.substr(trying + 12);
            } else if (const auto init = at("calling init: "); init != std::string::npos) {
                add(text.substr(init + 14));
            } else if (const auto file = at("file=");
                       file != std::string::npos && text.find("generating link map") != std::string::npos) {
                const std::string name = text.substr(file + 5, text.find(" [", file) - file - 5);
                add(name.find('/') != std::string::npos ? name : tried);
            }
        }
    }
    return files;
}

// The loader's account (see LoaderAccountIn) of every process that `command`, run by /bin/sh, starts.
inline std::set<std::string> LoaderAccount(const std::string& command) {
    const TempDirectory directory;
    const std::string line = "LD_DEBUG=files,libs LD_DEBUG_OUTPUT='" + (directory.path() / "ld").string() +
                             "' " + command + " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(line.c_str()); // the loader's account is all that counts
    return LoaderAccountIn(directory.path());
}

} // namespace tambrix::testing
