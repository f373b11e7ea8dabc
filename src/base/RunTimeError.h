#pragma once

#include "base/TextError.h"

#include <string>

namespace tambrix {

// The run-time errors that end a check, a start-up step or a report. Each carries the exact text that the
// standard error message shows (German in both languages; the message adds the full stop). All texts are
// made in RunTimeError.cpp. Texts are UTF-8 here; a text quoting a cell or a value carries that value's
// bytes.
class RunTimeError : public TextError {
protected:
    explicit RunTimeError(std::string text) : TextError(std::move(text)) {}
};

// Input/output errors, by their run-time library number (2 file not found, 3 invalid file name,
// 4 too many open files, 5 access denied, 15 invalid drive, 100 read past end, 101 disk full, 106 invalid
// numeric input; any other number gets the generic text with the number).
class InOutError : public RunTimeError {
public:
    explicit InOutError(int code);
    int code() const noexcept { return m_code; }

    static constexpr int FileNotFound = 2;
    static constexpr int InvalidFileName = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int InvalidDrive = 15;
    static constexpr int ReadPastEnd = 100;
    static constexpr int DiskFull = 101;

private:
    int m_code;
};

// A text that does not read as a date, a time or a whole number.
class ConvertError : public RunTimeError {
public:
    static ConvertError invalidDate(const std::string& text);
    static ConvertError invalidTime(const std::string& text);
    static ConvertError invalidInteger(const std::string& text);

private:
    using RunTimeError::RunTimeError;
};

// A date or time whose parts cannot be encoded (month 13, minute 60 and the like).
class EncodeError : public RunTimeError {
public:
    static EncodeError date();
    static EncodeError time();

private:
    using RunTimeError::RunTimeError;
};

// A whole number that does not fit the field it passes into.
class RangeError : public RunTimeError {
public:
    RangeError();
};

// A failure of the printing platform: no default printer, a printer that cannot be opened, or a print
// command while a print job is open.
class PrinterError : public RunTimeError {
public:
    static PrinterError noDefaultPrinter();
    static PrinterError cannotOpen();
    static PrinterError printingInProgress();

private:
    using RunTimeError::RunTimeError;
};

// A clipboard that cannot be had: held open by another program (open), or refusing the text once it was
// emptied (write).
class ClipboardError : public RunTimeError {
public:
    static ClipboardError cannotOpen();
    static ClipboardError cannotWrite();

private:
    using RunTimeError::RunTimeError;
};

// The text of the application's standard error message for an error: its text and a full stop.
std::string StandardErrorText(const RunTimeError& error);

} // namespace tambrix
