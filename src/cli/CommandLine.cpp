/*
 * Turns the argument words into a CommandLine in stages. The words after "--" are split off, Qt's
 * options are set aside, and CLI11 parses the rest straight into the fields bound to it. Then the
 * combinations are checked, and last the action is chosen from what was given, so the choice can
 * rely on the checks before it. The help text asks ReportFilesWritten() just as the parser does,
 * so both agree on whether --report exists.
 */
#include "cli/CommandLine.h"

#include "app/SecondInstanceArgument.h"
#include "base/Config.h"
#include "base/FileContent.h"
#include "cli/QtWindowOptions.h"
#include "cli/ReportFile.h"
#include "platform/ThisMachine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <limits>

namespace tambrix::cli {

namespace {

// Which option combinations make sense; the text names the option that is out of place.
void checkCombinations(const CLI::App& app, const CommandLine& line) {
    // An option that this build does not offer (--report without Qt) counts as not given.
    auto given = [&app](const char* name) {
        // app.count() throws for a name that was never registered, so the option is looked up in
        // the way that returns null instead.
        const CLI::Option* option = app.get_option_no_throw(name);
        return option != nullptr && option->count() > 0;
    };
    const bool check = given("--check");
    const bool pid = given("--pid");
    const bool compare = given("--compare");
    if (check && pid)
        throw CommandLineError{"--check and --pid cannot be used together"};
    // The first rule that fails gives the message, so this one stands before the "needs --check"
    // rules: --replaced --extended is answered with what --replaced takes, not with "--extended
    // needs --check".
    if (given("--replaced") &&
        (check || pid || compare || given("--world") || given("--compare-with") || line.changesOnly ||
         line.extendedSearch || line.endProgram || given("--report")))
        throw CommandLineError{"--replaced looks at this machine's processes; it takes only --format"};
    if (compare && (check || pid || given("--world")))
        throw CommandLineError{"--compare reads two saved results; it takes no --check, --pid or --world"};
    if (line.extendedSearch && !check)
        throw CommandLineError{"--extended needs --check"};
    if (given("--compare-with") && !check && !pid)
        throw CommandLineError{"--compare-with needs --check or --pid"};
    // This also refuses --compare OLD NEW --format json, as none of the three options that take a
    // format is given there.
    if (given("--format") && !check && !pid && !given("--replaced"))
        throw CommandLineError{"--format needs --check, --pid or --replaced"};
    if (line.changesOnly && !compare && !given("--compare-with"))
        throw CommandLineError{"--changes-only needs --compare or --compare-with"};
    if (given("--format") && given("--compare-with"))
        throw CommandLineError{"--format and --compare-with cannot be used together"};
    // compareWith is an optional: without --compare-with it is empty and compares unequal to "-",
    // so no separate test is needed.
    if (line.extendedSearch && line.compareWith == "-")
        throw CommandLineError{
            "--extended reads its answer from standard input; --compare-with - cannot read "
            "it too"};
    if (given("--report") && !check)
        throw CommandLineError{"--report needs --check"};
    if (line.endProgram && !check)
        throw CommandLineError{"--end needs --check"};
    if (pid && given("--world"))
        throw CommandLineError{"--pid looks at this machine's processes; it takes no --world"};
    // One empty word among several is enough to refuse the line, as in --pid 12 --pid "".
    if (pid &&
        std::any_of(line.processes.begin(), line.processes.end(), [](const auto& p) { return p.empty(); }))
        throw CommandLineError{"--pid needs a process id or a program name"};
}

} // namespace

// The order of the steps decides which answer wins: help, then parse errors, then the version,
// unknown options, bad combinations, and last the stray words. Moving a step changes what a line
// with two faults reports.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Tested before the split and the parse, so that malformed words after it cannot raise an
    // error.
    if (!arguments.empty() && arguments.front() == app::SecondInstanceArgument) {
        line.action = CommandLine::Action::EndAtOnce;
        return line;
    }

    // The words after the first "--" go to the program as they are; only the words before it are options.
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    // Kept apart from programArguments because a trailing "--" leaves that list empty and yet
    // needs --check. The test also guards dashes + 1, which would step past the end if there were
    // no "--".
    const bool hasProgramArguments = dashes != arguments.end();
    if (hasProgramArguments)
        line.programArguments.assign(dashes + 1, arguments.end());

    CLI::App app("tambrix", "tambrix");
    app.set_help_flag("-h,--help");
    // Words that are no options are kept aside: a window start ignores them, a check refuses them.
    app.allow_extras();
    bool version = false;
    // CLI11 keeps references to these locals and to the fields of line and writes through them
    // during the parse, so they must live until app.parse() has returned.
    std::string format = "tsv";
    std::vector<std::string> compare;
    app.add_flag("--version", version);
    app.add_option("--world", line.worldFile);
    app.add_option("--check", line.programPath);
    app.add_flag("--extended", line.extendedSearch);
    app.add_flag("--end", line.endProgram);
    app.add_option("--format", format)->check(CLI::IsMember({"tsv", "table", "json"}));
    // At least two results are needed, so --compare OLD alone is a parse error; there is no
    // practical upper limit.
    app.add_option("--compare", compare)->expected(2, std::numeric_limits<int>::max());
    app.add_flag("--changes-only", line.changesOnly);
    bool replaced = false;
    app.add_flag("--replaced", replaced);
    app.add_option("--compare-with", line.compareWith);
    // Each --pid takes one word and repeated ones add up: --pid 12 --pid demo gives {"12",
    // "demo"}. In --pid 12 demo the second word is left over and refused further down.
    app.add_option("--pid", line.processes)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // Without report support the option is never registered, so it is looked for by hand to give a
    // message that says why. The search stops at the "--", since a --report after it belongs to
    // the program.
    if (ReportFilesWritten())
        app.add_option("--report", line.reportFile);
    else if (std::find(arguments.begin(), dashes, "--report") != dashes)
        throw CommandLineError{"--report: this build writes no PDF report (it has no Qt)"};

    // Qt's options are set aside with their values; the values of our own options are never taken for one.
    // An option of ours takes the words it needs whatever they look like, and further ones up to the first
    // that looks like an option, as CLI11 reads them (--compare BASE RESULT... -style fusion).
    const std::vector<std::string> words(arguments.begin(), dashes);
    std::vector<std::string> ours;
    // The index moves only in the body, past a whole Qt option or past one of our words and its
    // values. For --check prog -style fusion, ours becomes {"--check", "prog"} and -style with its
    // value goes to qtOptions.
    for (std::size_t i = 0; i < words.size();) {
        const CLI::Option* option = app.get_option_no_throw(words[i]);
        // Our own names are looked up first, so a name known to both sides stays ours.
        if (std::optional<QtWindowOption> qt = option ? std::nullopt : QtWindowOptionAt(words, i)) {
            // The size is read before the move below empties qt. The loop needs at least one word
            // in each Qt option, or it would never advance.
            i += qt->words.size();
            line.qtOptions.push_back(std::move(*qt));
            continue;
        }
        ours.push_back(words[i++]);
        if (option == nullptr)
            continue;
        const int least = option->get_items_expected_min();
        const int most = option->get_items_expected_max();
        // A flag expects no values, so the loop is skipped for it. In --compare BASE R1 - -style
        // fusion, the first two words are taken whatever they look like, the lone "-" passes
        // because it is one character long, and -style ends the values.
        for (int taken = 0; taken < most && i < words.size(); ++taken, ++i) {
            if (taken >= least && words[i].size() > 1 && words[i].starts_with('-'))
                break;
            ours.push_back(words[i]);
        }
    }

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(ours.rbegin(), ours.rend());
    // CallForHelp is itself a ParseError, so it must be caught first; in the other order --help
    // would end as an error.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        line.action = CommandLine::Action::Help;
        return line;
    } catch (const CLI::ParseError& error) {
        throw CommandLineError{error.what()};
    }
    // Returning before the checks below lets --version --extended print the version although
    // --extended needs --check.
    if (version) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // Words that begin with a dash are refused for every action, and before the combinations are
    // checked, so that a mistyped option is named first. Plain words wait until it is known
    // whether the line opens a window.
    const std::vector<std::string> extras = app.remaining();
    if (const auto option = std::find_if(extras.begin(), extras.end(),
                                         [](const std::string& word) { return word.starts_with('-'); });
        option != extras.end())
        throw CommandLineError{"unknown argument: " + *option};
    checkCombinations(app, line);
    if (hasProgramArguments && !app.count("--check"))
        throw CommandLineError{"-- ARG... needs --check"};
    if (!extras.empty() &&
        (app.count("--check") || app.count("--pid") || app.count("--compare") || app.count("--replaced")))
        throw CommandLineError{"unknown argument: " + extras.front()};

    // IsMember has already refused other words, so what is neither json nor table can only be tsv.
    line.format = format == "json"    ? OutputFormat::Json
                  : format == "table" ? OutputFormat::Table
                                      : OutputFormat::Tsv;
    // checkCombinations has ruled out two of these actions at once, so the order of the branches
    // decides nothing. The parse has ensured two words or more, which keeps at(1) and begin() + 2
    // within the list.
    if (app.count("--compare")) {
        line.compareOld = compare.at(0);
        line.compareNew = compare.at(1);
        line.compareMore.assign(compare.begin() + 2, compare.end());
        // Standard input can be read to its end only once, so a second "-" would find nothing
        // left.
        if (std::count(compare.begin(), compare.end(), "-") > 1)
            throw CommandLineError{compare.size() == 2
                                       ? "--compare reads standard input (-) for one of OLD and NEW only"
                                       : "--compare reads standard input (-) for one of its results only"};
        line.action = CommandLine::Action::Compare;
    } else if (replaced) {
        line.action = CommandLine::Action::Replaced;
        // A list read by eye first; scripts ask for tsv or json.
        if (!app.count("--format"))
            line.format = OutputFormat::Table;
    } else if (app.count("--pid")) {
        line.action = CommandLine::Action::Processes;
    } else if (app.count("--check")) {
        line.action = CommandLine::Action::Check;
    } else {
        line.action = CommandLine::Action::Window;
    }
    // Help, version and the immediate end have returned by now, so once the window is excluded and
    // three actions are named, --check is the one left.
    if (!line.qtOptions.empty() && line.action != CommandLine::Action::Window) {
        const char* action = line.action == CommandLine::Action::Compare     ? "--compare"
                             : line.action == CommandLine::Action::Processes ? "--pid"
                             : line.action == CommandLine::Action::Replaced  ? "--replaced"
                                                                             : "--check";
        throw CommandLineError{line.qtOptions.front().words.front() +
                               " is an option of Qt's for the window; " + action + " opens none"};
    }
    return line;
}

// Without report support the --report lines, the window start and the paragraph on Qt's options
// are left out together.
std::string UsageText() {
    const bool report = ReportFilesWritten();
    const std::string reportOption = report ? " [--report FILE.pdf]" : "";
    const platform::MachineHelp machine = platform::MachineHelpTexts();
    // reportOption is a std::string, which makes the + chain join text instead of adding pointers.
    // The conditional parts need their parentheses because + binds tighter than ?:. The size limit
    // is shifted by 20 bits to turn bytes into MiB: 67108864 would print as 64.
    return "Usage: tambrix [--world FILE] --check PROGRAM [--extended] [--end] [--format FORMAT]" +
           reportOption +
           "\n"
           "       tambrix [--world FILE] --check PROGRAM [--extended] [--end] --compare-with OLD" +
           reportOption +
           "\n"
           "       tambrix [--world FILE] --check PROGRAM [OPTION...] -- ARG...\n"
           "       tambrix --pid PID|NAME [--pid ...] [--format FORMAT | --compare-with OLD]\n"
           "       tambrix --compare OLD NEW [--changes-only]\n"
           "       tambrix --compare BASE RESULT...\n"
           "       tambrix --replaced [--format FORMAT]\n" +
           (report ? "       tambrix [--world FILE]\n" : "") +
           "\n"
           "Lists the libraries that PROGRAM brings into memory or maps once more, with product name, file\n"
           "name, file version, size, date, time and a check value for comparing two installations.\n"
           "\n"
           "  --check PROGRAM     check PROGRAM and print the result (a bare name is looked up on PATH)\n"
           "  -- ARG...           start PROGRAM with the words after -- as its arguments (argv[1] on, no "
           "shell)\n"
           "  --extended          wait for a line on standard input before the second snapshot\n"
           "  --end               " +
           machine.endOption +
           "\n"
           "  --world FILE        work on the simulated Windows 3.1 machine of FILE instead of this one\n"
           "  --pid PID|NAME      list what a running process (or each process of a program) maps now\n"
           "  --format FORMAT     tsv (the clipboard text, the default), table (aligned) or json\n"
           "  --compare OLD NEW   compare two saved results (tsv in either language, or json; - reads "
           "stdin)\n"
           "  --compare BASE R... compare each result R with BASE: only the differences, each named by its "
           "R\n"
           "  --compare-with OLD  compare the result of --check or --pid with the saved result OLD\n"
           "  --changes-only      only the differences, of --compare OLD NEW (named) or --compare-with\n"
           "  --replaced          list every process that maps a deleted or replaced file (table by "
           "default)\n" +
           (report ? "  --report FILE.pdf   also write the printed report of the check as a PDF file (no "
                     "display "
                     "needed)\n"
                   : "") +
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n" +
           (report ? "The window also takes Qt's standard options, as every Qt program does: -style NAME,\n"
                     "-stylesheet FILE, -platform NAME, -display DISPLAY, -geometry WxH+X+Y, -reverse and "
                     "others.\n"
                     "\n"
                   : "") +
           "World files and saved results are read from regular files only (a saved result also from\n"
           "standard input, as -), and from none larger than " +
           std::to_string(kLargestInputFile >> 20) +
           " MiB.\n"
           "\n" +
           machine.startedProgram + machine.processNames +
           "\n"
           "Exit status: 0 the result was printed; 1 the check ended with a message or an error or at the\n"
           "end of input, a process does not exist or cannot be read, the result or the report could not\n"
           "be written, or memory ran out; 2 bad arguments or a bad world file; 130 interrupted (no result,\n"
           "no report).\n"
           "When comparing: 0 the results are the same, 1 they differ, 2 a result cannot be read or the\n"
           "check did not finish.\n"
           "\n"
           "Examples:\n" +
           machine.examples;
}

// Starting from a std::string lets + append, as two bare literals cannot be added.
std::string VersionText() {
    return std::string("tambrix ") + TAMBRIX_VERSION + "\n";
}

} // namespace tambrix::cli
