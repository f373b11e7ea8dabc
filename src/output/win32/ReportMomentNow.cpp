/*
 * Joins the date it is handed with the local clock's hours, minutes and seconds.
 */
#include "output/win32/ReportMomentNow.h"

#include <windows.h>

namespace tambrix::win32output {

ReportMoment ReportMomentNow(const CalendarDate& today) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {today, {now.wHour, now.wMinute, now.wSecond}};
}

} // namespace tambrix::win32output
