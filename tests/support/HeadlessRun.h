#pragma once

#include "cli/HeadlessCheck.h"

#include <sstream>
#include <string>

namespace tambrix::testing {

// What the headless command gave for a check of `program` on the machine of `worldFile`.
struct HeadlessRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the headless command's check of `program` on the simulated machine of `worldFile`, with no input.
inline HeadlessRun RunHeadlessCheckOf(const std::string& worldFile, const std::string& program) {
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Check;
    line.worldFile = worldFile;
    line.programPath = program;
    std::ostringstream out, err;
    std::istringstream in;
    HeadlessRun run;
    run.status = cli::RunHeadlessCheck(line, out, err, in);
    run.out = out.str();
    run.err = err.str();
    return run;
}

} // namespace tambrix::testing
