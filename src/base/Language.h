#pragma once

namespace tambrix {

// The language of the texts that Tambrix shows and prints. The settings file keeps it as a number
// (app/LanguageSetting.h); every layer below the settings sees only this type.
enum class Language { German, English };

} // namespace tambrix
