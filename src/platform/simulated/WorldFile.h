#pragma once

#include "platform/simulated/World.h"

#include "base/TextError.h"

#include <string>

namespace tambrix::platform::simulated {

// A world file that cannot be read or does not describe a world; the text names the file and the field.
class WorldFileError : public TextError {
public:
    using TextError::TextError;
};

// Loads a world file (UTF-8 JSON; texts are converted to Windows-1252). Only a regular file of at most
// kLargestInputFile bytes is read (a FIFO, a device or a directory is refused unread). Every field is
// optional; fields this version does not know are ignored. Throws WorldFileError.
World LoadWorldFile(const std::string& path);

// The same, from the file's text; `name` is the file name used in error texts. Besides the form of each
// field, the [intl] settings must write dates and times that read back (FindUnreadableFormat) and `today`
// must be a date of the calendar.
World ParseWorld(const std::string& json, const std::string& name);

} // namespace tambrix::platform::simulated
