// Ends a Qt Widgets program at the first paint of any of its widgets, after writing the moment of that
// paint (std::chrono::steady_clock, nanoseconds since its epoch) into the file named by
// TAMBRIX_FIRST_PAINT_FILE. Without that variable it does nothing.
//
// Built into the bare window, and as a library preloaded into the unchanged `tambrix` (LD_PRELOAD), so
// that both programs are timed the same way up to the same event.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

class QuitOnFirstPaint final : public QObject {
public:
    QuitOnFirstPaint(const char* file, QObject* parent) : QObject(parent), m_file(file) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done && qobject_cast<QWidget*>(object) != nullptr) {
            m_done = true;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::ofstream(m_file) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
                                  << '\n';
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    const char* m_file;
    bool m_done = false;
};

// Runs in the constructor of the program's QCoreApplication.
void watchFirstPaint() {
    if (const char* file = std::getenv("TAMBRIX_FIRST_PAINT_FILE"); file != nullptr && *file != '\0')
        qApp->installEventFilter(new QuitOnFirstPaint(file, qApp));
}

[[maybe_unused]] const bool g_registered = [] {
    qAddPreRoutine(watchFirstPaint);
    return true;
}();

} // namespace
