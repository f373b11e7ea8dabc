#pragma once

#include "base/TextError.h"

namespace tambrix::platform {

// A settings file of this machine that is refused as it is read, because what it says would make every
// check fail: a WIN.INI whose [intl] section writes dates or times that cannot be read back. The text names
// the file and the key ("...\WIN.INI: [intl] sShortDate: a date written with it cannot be read back ..."),
// in UTF-8. The command shows it and exits 2, as for a world file that is refused.
class SettingsFileError : public TextError {
public:
    using TextError::TextError;
};

} // namespace tambrix::platform
