#include "base/RunTimeError.h"

namespace tambrix {

namespace {

std::string inOutText(int code) {
    switch (code) {
    case 2:
        return "Datei nicht gefunden";
    case 3:
        return "Ungültiger Dateiname";
    case 4:
        return "Zu viele Dateien geöffnet";
    case 5:
        return "Dateizugriff verweigert";
    case 15:
        return "Ungültiges Laufwerk";
    case 100:
        return "Lesen nach Dateiende (EOF)";
    case 101:
        return "Kapazität des Datenträgers erschöpft";
    case 106:
        return "Ungültige numerische Eingabe";
    default:
        // The number stays visible for codes without a wording of their own: 103 gives "I/O-Fehler
        // 103".
        return "I/O-Fehler " + std::to_string(code);
    }
}

} // namespace

// The base class keeps only the text, so the number is stored beside it for callers that need to
// tell the cases apart.
InOutError::InOutError(int code) : RunTimeError(inOutText(code)), m_code(code) {}

ConvertError ConvertError::invalidDate(const std::string& text) {
    return ConvertError("'" + text + "' ist kein gültiges Datum");
}

ConvertError ConvertError::invalidTime(const std::string& text) {
    return ConvertError("'" + text + "' ist keine gültige Zeit");
}

// The value goes between the quotes unchanged, so an empty text shows as ''.
ConvertError ConvertError::invalidInteger(const std::string& text) {
    return ConvertError("'" + text + "' ist kein gültiger Integerwert");
}

EncodeError EncodeError::date() {
    return EncodeError("Ungültiges Argument für Datumskodierung");
}

EncodeError EncodeError::time() {
    return EncodeError("Ungültiges Argument für Zeitkodierung");
}

RangeError::RangeError() : RunTimeError("Bereichsüberschreitung") {}

PrinterError PrinterError::noDefaultPrinter() {
    return PrinterError("Kein Standarddrucker eingerichtet");
}

PrinterError PrinterError::cannotOpen() {
    return PrinterError("Drucker kann nicht geöffnet werden");
}

PrinterError PrinterError::printingInProgress() {
    return PrinterError("Druckvorgang läuft bereits");
}

ClipboardError ClipboardError::cannotOpen() {
    return ClipboardError("Zwischenablage kann nicht geöffnet werden");
}

ClipboardError ClipboardError::cannotWrite() {
    return ClipboardError("Zwischenablage kann nicht beschrieben werden");
}

// InOutError(2) gives "Datei nicht gefunden."; the error itself is not changed.
std::string StandardErrorText(const RunTimeError& error) {
    return error.text() + ".";
}

} // namespace tambrix
