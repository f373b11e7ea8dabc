// A locale's LC_TIME formats translated into [intl] keys. The input holds D_FMT, T_FMT, T_FMT_AMPM and the
// two designators, parted by line feeds.
#include "FuzzSupport.h"

#include "platform/linux/LocaleIntl.h"

using namespace tambrix::platform::linuxos;
using namespace tambrix::platform::kit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = tambrix::fuzz::text(data, size);
    auto next = [&rest] {
        const auto [part, after] = tambrix::fuzz::splitAt(rest, "\n");
        rest = after;
        return std::string(part);
    };
    LocaleTimeFormats formats;
    formats.dateFormat = next();
    formats.timeFormat = next();
    formats.timeFormatAmPm = next();
    formats.am = next();
    formats.pm = next();
    (void)IntlFromTimeFormats(formats);
    return 0;
}
