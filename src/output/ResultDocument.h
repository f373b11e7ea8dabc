#pragma once

#include "check/ResultGrid.h"
#include "survey/ModuleSurvey.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tambrix {

// The installed package that owns a module's file.
struct PackageNote {
    std::string name;
    std::string architecture;
};
// Finds the package of a file; nullopt when no package owns it.
using PackageLookup = std::function<std::optional<PackageNote>(const std::string& path)>;

// One result module with every fact the survey has of it, texts in UTF-8 and uncut.
struct ModuleDocument {
    std::uint16_t handle = 0;
    std::string name;
    int usage = 0;
    std::string productName;
    std::string fileVersion;
    std::string productVersion;
    std::string path;
    std::int64_t fileSize = 0;
    std::string fileDate; // as the grid shows them
    std::string fileTime;
    std::optional<std::string> modified; // ISO 8601 local time; nullopt for a missing file
    std::string check;
    std::optional<PackageNote> package;
    bool replaced = false; // the file was deleted or replaced since it was mapped
    std::optional<std::string> sha256 =
        std::nullopt;                // of the content (of the mapped copy, when replaced); nullopt: unread
    bool differsFromPackage = false; // the content is not what the owning package shipped
};

// A running process whose modules were listed.
struct ProcessNote {
    int pid = 0;
    std::string executable;
};

// Something that may leave the result incomplete: a short word for programs ("limit", "privileged", ...),
// the process it concerns (0: the program as a whole) and a line of English.
struct CaveatNote {
    std::string kind;
    int pid = 0;
    std::string text;
};

// A whole result as the JSON form writes it.
struct ResultDocument {
    std::optional<std::string> program;   // the program checked
    std::vector<std::string> arguments;   // the arguments it was started with after its path
    std::vector<ProcessNote> processes;   // or the processes listed
    std::optional<std::string> settledBy; // how the wait for the started program ended ("idle", ...)
    std::vector<CaveatNote> caveats;      // written only when there are any
    std::string checkedAt;                // ISO 8601 local time
    std::optional<std::string> host;      // the machine's host name, where the machine is one
    std::optional<std::string> system;    // and its operating system's name (os-release's PRETTY_NAME)
    std::string tambrixVersion;           // the version of the Tambrix that made the result
    Language language = Language::English;
    bool hasPackages = false; // the machine has a package database: every module names its package
    bool hasDigests = false;  // the machine reads contents: every module has its SHA-256 (or null)
    std::vector<ModuleDocument> modules;
};

// The document of a filled grid: one module per result row, from the survey's (sorted) result list and the
// row's cells. Product name and versions are read again uncut; the modification time is the file's DOS stamp
// read again. `packages` is empty for a machine without a package database. checkedAt is now; host and
// system are the back end's machineName(), the digests and the package check its own.
ResultDocument MakeResultDocument(ModuleSurvey& survey, const ResultGrid& grid, Language language,
                                  const PackageLookup& packages);

// The document as JSON (two-space indents, a line feed at the end); "arguments" only when the program had
// some, and after it "argumentBytes" (each argument's bytes as lowercase hexadecimal, in the same order)
// only when one of them is no valid UTF-8; "replaced": true only on a module whose file was deleted or
// replaced since it was mapped; "host" and "os" after "checkedAt" where the machine has a name, then
// "tambrixVersion"; "sha256" of each module where the machine reads contents (null for a file it could not
// read), and "differsFromPackage": true only on a module whose content is not what its package shipped.
// Texts are escaped as JSON escapes them, a tab as \t and a line feed as \n;
// bytes that are no valid UTF-8 become U+FFFD.
std::string ResultJson(const ResultDocument& document);

} // namespace tambrix
