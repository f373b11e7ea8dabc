#include "output/ReportTitle.h"

namespace tambrix {

namespace {

constexpr std::size_t kMaxTitleBytes = 255;

} // namespace

std::string ReportTitle(int language, const std::string& path, const ReportMoment& moment,
                        const DateTimeFormats& formats, TextEncoding encoding) {
    const bool german = language == 1;
    std::string title = FromUtf8(german ? "Benutzte Module für " : "Modules in use by ", encoding);
    title += path;
    title += german ? " vom " : " on ";
    title += formats.shortDateText(moment.date) + " " + formats.longTimeText(moment.time);
    return CutText(title, kMaxTitleBytes, encoding);
}

} // namespace tambrix
