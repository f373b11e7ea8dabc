#include "app/SettingsFile.h"

#include "app/SettingsNumber.h"

namespace tambrix::app {

namespace {

// TAMBRIX.INI in `directory`, joined with the store's separator unless the directory ends with one.
std::string settingsPath(const platform::ProfileStore& store, const std::string& directory) {
    const bool separated = directory.ends_with('/') || directory.ends_with(store.separator());
    return directory + (separated ? "" : std::string(1, store.separator())) + std::string(SettingsFileName);
}

} // namespace

SettingsFile::SettingsFile(platform::ProfileStore& store, const std::string& profileDirectory)
    : m_store(store), m_path(settingsPath(store, profileDirectory)),
      m_document(store.read(m_path).value_or(std::string()), newLineEnd()) {}

std::string SettingsFile::text(const SettingKey& key) const {
    return m_document.readString(key.section, key.name, key.defaultValue);
}

std::int16_t SettingsFile::number(const SettingKey& key) const {
    const std::string value = text(key);
    return key.reading == SettingReading::StrictNumber ? StrictSettingsNumber(value)
                                                       : LenientSettingsNumber(value);
}

bool SettingsFile::isOn(const SettingKey& key) const {
    return text(key) == "1";
}

void SettingsFile::write(const SettingKey& key, std::string_view text) {
    m_document.setValue(key.section, key.name, text);
    // The copied key still holds string views, so its section and name characters must outlive the
    // save, as the constants in SettingsTable.h do.
    m_pending.emplace_back(key, std::string(text));
}

void SettingsFile::write(const SettingKey& key, int number) {
    write(key, std::to_string(number));
}

NewLineEnd SettingsFile::newLineEnd() const {
    return m_store.carriageReturnLineEnds() ? NewLineEnd::CarriageReturnLineFeed : NewLineEnd::LineFeed;
}

void SettingsFile::save() {
    if (m_pending.empty())
        return;
    m_store.update(m_path, [this](const std::string& current) -> std::optional<std::string> {
        ProfileDocument document(current, newLineEnd());
        bool changed = false;
        for (const auto& [key, value] : m_pending)
            changed = document.setValue(key.section, key.name, value) || changed;
        if (!changed)
            return std::nullopt;
        return document.content();
    });
    // Written or lost: either way these values are done with.
    m_pending.clear();
}

} // namespace tambrix::app
