#include "output/ReportTitle.h"

#include "base/Texts.h"

namespace tambrix {

namespace {

constexpr std::size_t kMaxTitleBytes = 255;

} // namespace

std::string ReportTitle(Language language, const std::string& path, const ReportMoment& moment,
                        const DateTimeFormats& formats, TextEncoding encoding) {
    // The pattern is converted before the path, which is in the grid's encoding already, goes in.
    const std::string pattern = FromUtf8(TextsFor(language).reportTitle, encoding);
    const std::string title = FillText(
        pattern, {path, formats.shortDateText(moment.date) + " " + formats.longTimeText(moment.time)});
    return CutText(title, kMaxTitleBytes, encoding);
}

} // namespace tambrix
