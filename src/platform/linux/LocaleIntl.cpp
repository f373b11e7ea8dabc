#include "platform/linux/LocaleIntl.h"

#include "platform/kit/ProfileFile.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace tambrix::platform::linuxos {

namespace {

bool isCLocale(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

struct LocaleFree {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

struct IconvClose {
    void operator()(iconv_t converter) const { ::iconv_close(converter); }
};

// The text converted from the locale's character set to UTF-8; characters that do not convert are dropped
// along with the rest of the text, so the answer is always valid UTF-8.
std::string toUtf8(const std::string& text, const std::string& codeset) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii || codeset == "UTF-8")
        return text;
    const iconv_t opened = ::iconv_open("UTF-8", codeset.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1))
        return {};
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose> converter(opened);
    std::string input = text;
    std::string output(text.size() * 4, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    ::iconv(converter.get(), &in, &inLeft, &out, &outLeft); // stops at the first bad character
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace

IntlSection IntlFromLocale() {
    const LocaleHandle time(::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr)));
    if (!time)
        return kit::UsIntlDefaults(); // the named locale is not installed: the C library would use C as well
    const std::string name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), time.get());
    if (isCLocale(name))
        return kit::UsIntlDefaults();

    // The LC_TIME texts are in the character set of that locale, which LC_CTYPE of the same name tells.
    std::string codeset = "UTF-8";
    if (const LocaleHandle ctype(::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr)));
        ctype)
        codeset = ::nl_langinfo_l(CODESET, ctype.get());
    auto item = [&](nl_item what) { return toUtf8(::nl_langinfo_l(what, time.get()), codeset); };

    return kit::IntlFromTimeFormats({item(D_FMT), item(T_FMT), item(T_FMT_AMPM), item(AM_STR), item(PM_STR)});
}

IntlSection ReadIntlSettings(const std::string& profileDirectory) {
    if (!profileDirectory.empty()) {
        const std::string file = profileDirectory + (profileDirectory.back() == '/' ? "" : "/") + "WIN.INI";
        if (std::optional<IntlSection> section = kit::ReadProfileSection(file, "intl"))
            return std::move(*section);
    }
    return IntlFromLocale();
}

} // namespace tambrix::platform::linuxos
