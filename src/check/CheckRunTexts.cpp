/*
 * Builds a check run's messages and captions for a language given as a number. The fixed texts
 * come from pick() as pointers to string literals, which stay valid for the whole run; texts that
 * name a program are returned as strings of their own. The wording repeats that of the tables in
 * base/Texts.cpp, so a change in one place does not reach the other.
 */
#include "check/CheckRunTexts.h"

namespace tambrix {

namespace {

// The single test behind the fixed texts: 1 is German, and 0, 2 or a negative number all give
// English.
const char* pick(int language, const char* german, const char* english) {
    return language == 1 ? german : english;
}

} // namespace

const char* CheckRunTexts::checkCaption(int language) {
    return pick(language, "&Tambrix", "Check &Version");
}

const char* CheckRunTexts::cancelCaption(int language) {
    return pick(language, "&Abbrechen", "C&ancel");
}

// The path is appended, not filled into a pattern, so a % in it has no special meaning.
std::string CheckRunTexts::runningSessionText(int language, const std::string& path) {
    return pick(language, "Bitte beenden Sie die laufende Session von ",
                "Please end the running session of ") +
           path;
}

const char* CheckRunTexts::runningSessionCaption(int language) {
    return pick(language, "Laufendes Programm beenden", "End running session");
}

std::string CheckRunTexts::missingProgramText(int language, const std::string& path) {
    // Tests the language itself instead of using pick(), since the path stands in the middle of
    // the sentence and both branches are built strings.
    return language == 1 ? "Programm '" + path + "' existiert nicht!"
                         : "Program '" + path + "' does not exist!";
}

const char* CheckRunTexts::missingProgramCaption(int language) {
    return pick(language, "Falscher Programmname", "Wrong Programname");
}

std::string CheckRunTexts::startFailedText(int language, const std::string& path,
                                           const platform::ProgramStartError& error) {
    // The system's text is used as it comes, whatever `language` is; only the missing-wine reason
    // is translated here.
    const std::string reason = error.cause() == platform::ProgramStartError::Cause::NoWine
                                   ? pick(language, "wine ist nicht installiert", "wine is not installed")
                                   : error.systemText();
    return language == 1 ? "Programm '" + path + "' konnte nicht gestartet werden: " + reason
                         : "Program '" + path + "' could not be started: " + reason;
}

const char* CheckRunTexts::startFailedCaption(int language) {
    return pick(language, "Programmstart fehlgeschlagen", "Program start failed");
}

const char* CheckRunTexts::extendedSearchCaption(int language) {
    return pick(language, "Erweiterte Bibliotheksuche", "Extended library search");
}

const char* CheckRunTexts::extendedSearchText(int language) {
    return pick(
        language,
        "In einigen Fällen werden die Bibliothekdateien nicht schon beim Programmstart geladen, sondern "
        "erst wenn sie benötigt werden. Um auch diese Dateien zu finden arbeiten Sie nun bitte mit diesen "
        "Programmteilen und drücken Sie danach 'OK' um weiterzufahren",
        "In some cases not all librarys will be loaded immediately at runtime. Instead they are loaded on "
        "demand. In order to discover this librarys as well, please work with the desired program parts, "
        "then press 'OK' to continue.");
}

} // namespace tambrix
