#include "base/Texts.h"

#include "base/Config.h"

namespace tambrix {

namespace {

const Texts kGerman{
    "de",

    "&Tambrix",
    "&Abbrechen",
    "Bitte beenden Sie die laufende Session von %1",
    "Laufendes Programm beenden",
    "Programm '%1' existiert nicht!",
    "Falscher Programmname",
    "Programm '%1' ist ein Verzeichnis!",
    "Programm '%1' ist keine normale Datei!",
    "Programm '%1' ist nicht erreichbar: %2",
    "Programm '%1' konnte nicht gestartet werden: %2",
    "wine ist nicht installiert",
    "Programmstart fehlgeschlagen",
    "Erweiterte Bibliotheksuche",
    "In einigen Fällen werden die Bibliothekdateien nicht schon beim Programmstart geladen, sondern "
    "erst wenn sie benötigt werden. Um auch diese Dateien zu finden arbeiten Sie nun bitte mit diesen "
    "Programmteilen und drücken Sie danach 'OK' um weiterzufahren",
    "[Eingabetaste: OK, Dateiende: Abbrechen]",

    {"Name", "Produktname", "Filename", "Fileversion", "Filegrösse", "Filedatum", "Filezeit", "Check"},
    {"Name", "Produktname", "Filename", "File Ver.", "Grösse", "Datum", "Zeit", "Check"},
    "Benutzte Module für %1 vom %2",

    {
        "Tambrix - Programm V" TAMBRIX_VERSION,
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
        "Programm nach dem &Check beenden",
    },
    "Bitte erst Abbruch betätigen, sonst kann das Programm nicht beendet werden",
    "Programm läuft noch!",
    "Info über Tambrix V" TAMBRIX_VERSION,
    "\r\n  Tambrix für Windows V " TAMBRIX_VERSION "\r\n\r\n",
};

const Texts kEnglish{
    "en",

    "Check &Version",
    "C&ancel",
    "Please end the running session of %1",
    "End running session",
    "Program '%1' does not exist!",
    "Wrong Programname",
    "Program '%1' is a directory!",
    "Program '%1' is not a regular file!",
    "Program '%1' cannot be reached: %2",
    "Program '%1' could not be started: %2",
    "wine is not installed",
    "Program start failed",
    "Extended library search",
    "In some cases not all librarys will be loaded immediately at runtime. Instead they are loaded on "
    "demand. In order to discover this librarys as well, please work with the desired program parts, "
    "then press 'OK' to continue.",
    "[Enter: OK, end of input: Cancel]",

    {"Name", "Productname", "Filename", "Fileversion", "Filesize", "Filedate", "Filetime", "Check"},
    {"Name", "Productname", "Filename", "Filever.", "Size", "Date", "Time", "Check"},
    "Modules in use by %1 on %2",

    {
        "Tambrix - Program V" TAMBRIX_VERSION,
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
        "E&nd the program after the check",
    },
    "Please press Cancel button before you close programm",
    "Program is still running!",
    "About Tambrix V" TAMBRIX_VERSION,
    "\r\n  Tambrix for Windows V " TAMBRIX_VERSION "\r\n\r\n",
};

// The lines below the About dialog's product line: three about the tool, an empty line, two about where
// it comes from.
const char* const kInformationLines = "  Lists the library modules that a program\r\n"
                                      "  brings into memory, with their versions\r\n"
                                      "  and a check value for each file.\r\n"
                                      "\r\n"
                                      "  Runs on Linux and on simulated Windows 3.1.\r\n"
                                      "  Made by the Tambrix developers.\r\n";

} // namespace

// Any value other than German selects English. The reference is to a constant with static
// lifetime, so callers may keep it and the pointers in it.
const Texts& TextsFor(Language language) {
    return language == Language::German ? kGerman : kEnglish;
}

// Works on a copy, so kGerman keeps its own title and copy item; the other eleven captions are the
// German ones.
WindowTexts DesignedWindowTexts() {
    // The designed form carries an older version in its title and a copy item without an access key;
    // both are replaced as soon as the language is applied at start-up.
    WindowTexts texts = kGerman.window;
    texts.windowTitle = "Tambrix - Programm V1.2";
    texts.copyItem = "In Zwischenablage kopieren";
    return texts;
}

std::string AboutText(Language language) {
    // The std::string comes first because two character pointers cannot be added.
    return std::string(TextsFor(language).aboutProductLine) + kInformationLines;
}

// Reads only the pattern for placeholders, never the inserted values: "'%1': %2" with the values
// "a%2" and "x" gives "'a%2': x".
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        // A % that ends the pattern or stands before anything but 1 to 9 is copied as it is. Only
        // one digit counts, so "%12" is the first value followed by "2".
        if (c == '%' && at + 1 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[at + 1] - '1');
            // A placeholder without a value leaves nothing behind, as the digit is skipped below
            // in either case.
            if (index < values.size())
                text += values.begin()[index];
            ++at;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace tambrix
