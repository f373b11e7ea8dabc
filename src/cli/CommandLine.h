#pragma once

#include "cli/QtWindowOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace tambrix::cli {

// How a result is printed: the clipboard text (tab-separated, CR LF), aligned columns for a terminal, or
// JSON for scripts.
enum class OutputFormat { Tsv, Table, Json };

// What the command line asks for.
struct CommandLine {
    enum class Action { Window, Check, Help, EndAtOnce, Version, Compare, Processes, Replaced };
    Action action = Action::Window;
    std::optional<std::string> worldFile;      // --world FILE: the simulated machine; this machine without it
    std::string programPath;                   // --check PATH
    std::vector<std::string> programArguments; // the words after --: the program's argv[1] on
    bool endProgram = false;                   // --end: end the program's processes after the check
    bool extendedSearch = false;               // --extended
    OutputFormat format = OutputFormat::Tsv;   // --format
    std::string compareOld, compareNew;        // --compare OLD NEW (BASE R1)
    std::vector<std::string> compareMore;      // --compare BASE R1 R2...: R2 on
    bool changesOnly = false;                  // --changes-only: the lines of modules that differ, named
    std::optional<std::string> compareWith;    // --compare-with OLD, after --check or --pid
    std::vector<std::string> processes;        // --pid PID|NAME, each as given
    std::optional<std::string> reportFile;     // --report FILE: also write the printed report as PDF
    std::vector<QtWindowOption> qtOptions;     // Qt's options for the window (-style fusion), in order
};

// A command line that cannot be understood; the text says why.
struct CommandLineError {
    std::string text;
};

// Reads the arguments (without the program name). A first argument "SHELL" (exact letter case) ends the
// instance at once, whatever follows; --help and --version win over everything else that can be parsed. Words
// that are no options are ignored by a window start ("shell" opens the window, as any other word does) and
// refused beside --check. Qt's standard options with their values (QtWindowOptionAt) go to qtOptions: the
// window takes them, as Qt takes them out of the program's arguments when it starts; beside --check, --pid,
// --compare or --replaced, which open no window, they are refused. The first "--" ends the options: every
// word after it is an argument of the program, even one that looks like an option (this needs --check).
// Throws CommandLineError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string UsageText();

// The text that --version prints.
std::string VersionText();

} // namespace tambrix::cli
