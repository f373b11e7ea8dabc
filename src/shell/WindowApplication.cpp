#include "shell/WindowApplication.h"

#include "app/ServicesFactory.h"
#include "check/CheckRunView.h"
#include "platform/ThisMachine.h"
#include "shell/AboutDialog.h"
#include "shell/FontConfigWarmUp.h"
#include "shell/MainWindow.h"
#include "shell/MessageBoxes.h"
#include "shell/TerminationSignals.h"
#include "window/StartupShutdown.h"

#include <QApplication>
#include <QImageReader>

#include <cstdlib>
#include <iostream>
#include <thread>

namespace tambrix::shell {

namespace {

constexpr int kExitNoWindow = 2;
constexpr const char* kNoDisplayText =
    "tambrix: no display to open the window on; set DISPLAY or WAYLAND_DISPLAY, or use --check PROGRAM "
    "for a check without a window\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt ends the process when its platform cannot start (a display that does not answer); say why in our
// words and end with the status for "no window" instead of an abort.
void fatalOnStartUp(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::cerr << message.toStdString() << '\n';
    if (type == QtFatalMsg) {
        std::cerr << kNoDisplayText << std::flush;
        std::_Exit(kExitNoWindow);
    }
}

} // namespace

bool DisplayAvailable(bool displayChosen) {
    return displayChosen || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int RunWindow(int& argc, char** argv, const std::optional<std::string>& worldFile, bool displayChosen) {
    if (!DisplayAvailable(displayChosen)) {
        std::cerr << kNoDisplayText;
        return kExitNoWindow;
    }
    // The font configuration loads while the application connects to the display.
    FontConfigWarmUp fonts;
    const QtMessageHandler previous = qInstallMessageHandler(fatalOnStartUp);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("tambrix"));
    // Qt looks up its image-format plugins before it reads the first image, the icon (about 1.5 ms):
    // that lookup runs while the window is built, and the icon is read after it.
    std::jthread imageFormats([] { QImageReader::supportedImageFormats(); });

    std::unique_ptr<platform::SystemServices> services;
    try {
        services = app::MakeServices(worldFile);
    } catch (const std::exception& error) {
        std::cerr << "tambrix: " << error.what() << '\n';
        imageFormats.join();
        QApplication::setWindowIcon(ProgramIcon());
        ShowMessageText(nullptr, error.what(), std::string(window::TitleAfterSettings), MessageIcon::Stop);
        return kExitNoWindow;
    }
    fonts.wait(); // before the window measures its first text
    MainWindow window(*services);
    // On this machine the path field takes a bare name as the shell does; a world file keeps its own rule.
    if (!worldFile)
        window.model().setProgramLookup(platform::ProgramOnPath);
    // A logout or shutdown ends the window as File > Exit does, with its settings saved.
    const TerminationSignals termination([&window] { window.endOnSignal(); });
    imageFormats.join();
    QApplication::setWindowIcon(ProgramIcon());
    window.startUp();
    window.show();
    return QApplication::exec();
}

} // namespace tambrix::shell
