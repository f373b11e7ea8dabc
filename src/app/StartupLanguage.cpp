#include "app/StartupLanguage.h"

#include "app/LanguageSetting.h"
#include "app/SettingsFile.h"
#include "platform/ThisMachine.h"

namespace tambrix::app {

Language StartupLanguage(const std::string& profileDirectory) {
    const auto store = platform::MakeProfileStore();
    const LanguageSetting saved(SettingsFile(*store, profileDirectory).number(settings::Language));
    return saved.normalised().language();
}

} // namespace tambrix::app
