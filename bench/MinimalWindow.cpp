// The bare Qt Widgets window that the window-start benchmark compares Tambrix with: a program of its own
// that links Qt Widgets only, opens a window of the main window's designed size and ends at its first
// paint (FirstPaintProbe). With the argument "text" the window shows one line of text, so that it loads a
// font, as every window with text must.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.resize(649, 539);
    if (text)
        (new QLabel(QStringLiteral("Tambrix"), &window))->move(8, 8);
    window.show();
    return QApplication::exec();
}
