/*
 * Builds a store and a settings reader for this one call, and normalises the number read before
 * taking a language from it.
 */
#include "app/StartupLanguage.h"

#include "app/LanguageSetting.h"
#include "app/SettingsFile.h"
#include "platform/linux/AtomicProfileStore.h"

namespace tambrix::app {

Language StartupLanguage(const std::string& profileDirectory) {
    platform::linuxos::AtomicProfileStore store;
    const LanguageSetting saved(SettingsFile(store, profileDirectory).number(settings::Language));
    return saved.normalised().language();
}

} // namespace tambrix::app
