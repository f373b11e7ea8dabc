#pragma once

#include "app/SettingsTable.h"
#include "formats/ProfileDocument.h"
#include "platform/ProfileStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix::app {

// TAMBRIX.INI in a profile directory (joined to it with the store's separator), read once when the object
// is made and written by save(); a file that a save makes new has the line ends of the store's machine.
// Reading follows the keys of SettingsTable.h; a file that cannot be read gives the defaults.
class SettingsFile {
public:
    SettingsFile(platform::ProfileStore& store, const std::string& profileDirectory);

    // The value of the key as the profile service gives it: at most 254 bytes, the default when absent.
    std::string text(const SettingKey& key) const;
    // The value read by the key's reading rule (a Switch as 1 or 0, a Text as a lenient number).
    // Throws ConvertError or RangeError as SettingsNumber.h says.
    std::int16_t number(const SettingKey& key) const;
    // True when the value is exactly "1".
    bool isOn(const SettingKey& key) const;

    // Sets the key's value; the file changes only at save(). Later reads see the new value.
    void write(const SettingKey& key, std::string_view text);
    void write(const SettingKey& key, int number);

    // Puts the values written since the last save into the file, in the order they were written, in one
    // atomic replacement of the file as it is at that moment (so changes made meanwhile by hand or by
    // another copy of the program to other keys stay). A file that cannot be written loses them
    // silently and stays as it was.
    void save();

    const std::string& path() const noexcept { return m_path; }

private:
    // The line end of a file that a save makes new, as the store's machine writes one.
    NewLineEnd newLineEnd() const;

    platform::ProfileStore& m_store;
    std::string m_path;
    ProfileDocument m_document;
    std::vector<std::pair<SettingKey, std::string>> m_pending;
};

} // namespace tambrix::app
