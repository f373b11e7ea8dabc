/*
 * Puts a PDF file canvas under the general report layout, so that one call turns a grid into a
 * file, and takes the clock reading for a report's title.
 */
#include "output/qt/ReportPdf.h"

#include "output/qt/PdfFileCanvas.h"

#include <QGuiApplication>
#include <QTime>

#include <memory>

namespace tambrix::qtoutput {

namespace {

// A Qt application on the offscreen platform for the life of the object, unless the process has one.
class OffscreenApplication {
public:
    OffscreenApplication() {
        if (QCoreApplication::instance() == nullptr)
            m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

private:
    char m_name[8] = "tambrix";
    char m_platformOption[10] = "-platform";
    char m_platform[10] = "offscreen";
    // Qt refers to argc and argv for as long as the application lives, so they are members,
    // declared before m_application and therefore destroyed after it.
    char* m_argv[4] = {m_name, m_platformOption, m_platform, nullptr};
    int m_argc = 3;
    std::unique_ptr<QGuiApplication> m_application;
};

} // namespace

void WriteReportPdf(const std::string& fileName, Language language, const ResultGrid& grid,
                    const std::string& path, const ReportSettings& settings,
                    std::function<bool()> stopRequested) {
    // Declared before the canvas so that it is built first and destroyed last; Qt's fonts and
    // painting need an application object.
    const OffscreenApplication application;
    PdfFileCanvas canvas(QString::fromStdString(fileName), std::move(stopRequested));
    PrintReport(language, grid, path, settings, canvas);
}

ReportMoment ReportMomentNow(const CalendarDate& today) {
    const QTime now = QTime::currentTime();
    return {today, {now.hour(), now.minute(), now.second()}};
}

} // namespace tambrix::qtoutput
