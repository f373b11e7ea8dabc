#pragma once

#include "support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tambrix::testing {

// What the dynamic loader itself reports of the files it loaded into every process that `command` (run by
// /bin/sh) starts: the loader's account (LD_DEBUG=files,libs), the truth for a file set. Each file by its
// canonical path: the loader itself, and every object that it searched and mapped or was asked to open by
// path. The executables are not among them: the loader names them only by their command names.
inline std::set<std::string> LoaderAccount(const std::string& command) {
    const TempDirectory directory;
    const std::string output = (directory.path() / "ld").string();
    const std::string line =
        "LD_DEBUG=files,libs LD_DEBUG_OUTPUT='" + output + "' " + command + " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(line.c_str()); // the loader's account is all that counts
    std::set<std::string> files;
    const auto add = [&files](const std::string& path) {
        std::error_code error;
        const auto canonical = std::filesystem::canonical(path, error);
        if (!error)
            files.insert(canonical.string());
    };
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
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

} // namespace tambrix::testing
