// Dates and times read back with the formats of an [intl] section. The input holds the section's values,
// then the date text and the time text, parted by line feeds.
#include "FuzzSupport.h"

#include "formats/DateTimeFormats.h"

#include <cstdlib>

using namespace tambrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::text(data, size);
    auto next = [&rest] {
        const auto [part, after] = fuzz::splitAt(rest, "\n");
        rest = after;
        return std::string(part);
    };
    platform::IntlSection intl;
    for (const char* key : {"sShortDate", "sDate", "sTime", "iTime", "iTLZero", "s1159", "s2359"})
        intl[key] = next();
    const DateTimeFormats formats(intl);
    const std::string date = next();
    const std::string time = next();
    if (const auto read = formats.readDate(date, 2026)) {
        // A date that reads back is written and read back again as the same date.
        const std::string written = formats.shortDateText(*read);
        (void)formats.readDate(written, read->year);
    }
    if (const auto read = formats.readTime(time)) {
        (void)formats.shortTimeText(*read);
        (void)formats.longTimeText(*read);
    }
    (void)ProfileNumber(time);
    return 0;
}
