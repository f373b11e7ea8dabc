/*
 * Holds the wording of the main window, the refusal to close and the About dialog in German and
 * English, and picks the set by the language number. Captions come back as a struct of pointers to
 * string literals, which stay valid for the whole run, so callers may keep them; only AboutText
 * assembles a new string.
 */
#include "shell/ShellTexts.h"

namespace tambrix::shell {

namespace {

// The entries are matched to the fields of WindowCaptions by position alone. As each one is a
// const char*, two swapped lines would still compile, so both tables must follow the field order.
// An ampersand marks the next letter as the shortcut key.
const WindowCaptions kGerman{
    "Tambrix - Programm V2.3",
    "&Programm:",
    "D&urchsuchen",
    "&Tambrix",
    "&Erweiterte Bibliotheksuche",
    "D&rucken",
    "&Datei",
    "&Durchsuchen",
    "&Tambrix",
    "D&rucken",
    "In &Zwischenablage kopieren",
    "Programm &beenden",
    "&Set english version",
};

const WindowCaptions kEnglish{
    "Tambrix - Program V2.3",
    "&Program:",
    "&Search",
    "Check &Version",
    "&Extended library search",
    "P&rint",
    "&File",
    "&Search",
    "Check &Version",
    "P&rint",
    "&Copy to Clipboard",
    "E&xit",
    "&Deutsche Programmtexte",
};

// The lines below the product line: three about the tool, an empty line, two about where it comes from.
const char* const kInformationLines = "  Lists the library modules that a program\r\n"
                                      "  brings into memory, with their versions\r\n"
                                      "  and a check value for each file.\r\n"
                                      "\r\n"
                                      "  Runs on Linux and on simulated Windows 3.1.\r\n"
                                      "  Made by the Tambrix developers.\r\n";

} // namespace

// Language 0, the value before the settings are read, gives English here, whereas DesignedCaptions
// shows German.
WindowCaptions CaptionsFor(int language) {
    return language == 1 ? kGerman : kEnglish;
}

WindowCaptions DesignedCaptions() {
    // A copy of the table's pointers: giving it other texts leaves kGerman as it is for
    // CaptionsFor.
    WindowCaptions captions = kGerman;
    captions.windowTitle = "Tambrix - Programm V1.2";
    captions.copyItem = "In Zwischenablage kopieren";
    return captions;
}

const char* CloseRefusedText(int language) {
    return language == 1 ? "Bitte erst Abbruch betätigen, sonst kann das Programm nicht beendet werden"
                         : "Please press Cancel button before you close programm";
}

const char* CloseRefusedCaption(int language) {
    return language == 1 ? "Programm läuft noch!" : "Program is still running!";
}

const char* AboutCaption(int language) {
    return language == 1 ? "Info über Tambrix V2.3" : "About Tambrix V2.3";
}

// The product line brings its own empty lines before and after it, so the shared information lines
// can follow directly in either language.
std::string AboutText(int language) {
    const char* product =
        language == 1 ? "\r\n  Tambrix für Windows V 2.3\r\n\r\n" : "\r\n  Tambrix for Windows V 2.3\r\n\r\n";
    return std::string(product) + kInformationLines;
}

} // namespace tambrix::shell
