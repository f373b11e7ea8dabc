#include "app/StartupLanguage.h"

#include "app/SettingsFile.h"
#include "platform/linux/AtomicProfileStore.h"

namespace tambrix::app {

int NormalisedLanguage(int language) {
    return language == 2 ? 2 : 1;
}

int StartupLanguage(const std::string& profileDirectory) {
    platform::linuxos::AtomicProfileStore store;
    return NormalisedLanguage(SettingsFile(store, profileDirectory).number(settings::Language));
}

} // namespace tambrix::app
