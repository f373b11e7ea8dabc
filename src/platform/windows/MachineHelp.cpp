/*
 * Supplies the Windows wording of the machine-specific help: what ending a checked program does,
 * how checked programs run, how a process name is matched, and sample commands.
 */
#include "platform/ThisMachine.h"

namespace tambrix::platform {

MachineHelp MachineHelpTexts() {
    // The four texts fill the result by position. Adjacent literals join into one text and only a
    // comma ends it, so a comma lost or added would shift the texts after it.
    return {
        "end the program's processes after the check (windows closed, the rest ended 2 s later)",
        "A checked program runs in a job object of its own, without Tambrix's standard streams. It is left\n"
        "running after the check, and its process id is named on standard error; --end ends it instead.\n"
        "A program whose path is longer than 259 characters (or its folder's than 258) cannot be started,\n"
        "as Windows says. A WIN.INI in %APPDATA%\\Tambrix whose [intl] dates or times would not read back\n"
        "is refused, naming the file and the key (exit status 2). Paths may hold any characters.\n"
        "Without a command it opens its window; tambrix.exe, for Explorer and the Start menu, shows no\n"
        "console. This build writes no PDF report (it needs Qt): print to a PDF printer instead.\n",
        "--pid NAME stands for every process that can be read and whose executable's file name is NAME,\n"
        "letter case aside, with or without .exe.\n",
        "  tambrix --check C:\\Windows\\System32\\notepad.exe --end --format table\n"
        "  tambrix --check where.exe -- /?\n"
        "  tambrix --pid notepad.exe --compare-with notepad-before-update.tsv\n"};
}

} // namespace tambrix::platform
