// What the window-start benchmark starts: "tambrix" opens the main window as the program does (on the
// example machine, settings read, language applied), "minimal" a bare Qt Widgets window, "text" the same
// bare window showing one line of text (so that it loads a font, as every window with text must). Each
// ends as soon as its window has been painted for the first time.
#include "app/ServicesFactory.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

// Ends the event loop after the first paint of any widget of the watched window.
class QuitOnFirstPaint final : public QObject {
public:
    explicit QuitOnFirstPaint(QWidget& window) : m_window(window) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget != nullptr && widget->window() == &m_window) {
                m_done = true;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_done = false;
};

int showAndQuit(QWidget& window) {
    QuitOnFirstPaint filter(window);
    qApp->installEventFilter(&filter);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    const bool minimal = argc > 1 && std::strcmp(argv[1], "minimal") == 0;
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication application(argc, argv);
    if (minimal || text) {
        QWidget window;
        window.resize(649, 539);
        if (text)
            (new QLabel(QStringLiteral("Tambrix"), &window))->move(8, 8);
        return showAndQuit(window);
    }
    const auto services =
        tambrix::app::MakeServices(std::string(TAMBRIX_SOURCE_DIR) + "/examples/win31.json");
    tambrix::shell::MainWindow window(*services);
    window.FormCreate();
    return showAndQuit(window);
}
