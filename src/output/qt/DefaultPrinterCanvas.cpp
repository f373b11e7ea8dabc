#include "output/qt/DefaultPrinterCanvas.h"

#include "base/RunTimeError.h"

#include <QDir>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <dlfcn.h>

#include <vector>

namespace tambrix::qtoutput {

namespace {

using PrintFile2 = decltype(&cupsPrintFile2);

// The print system's job submission, from its library loaded at the first job: linking the library
// would load it, and the libraries it needs (TLS, Kerberos, service discovery), at every start of the
// program, before its window is shown. By the time a job ends, Qt's own print support has usually loaded
// it already (the default destination was asked for), and this finds it there. Null when it cannot be
// loaded.
PrintFile2 cupsPrintFile2Function() {
    static const PrintFile2 function = [] {
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL); // kept loaded to the program's end
        return library ? reinterpret_cast<PrintFile2>(::dlsym(library, "cupsPrintFile2")) : nullptr;
    }();
    return function;
}

} // namespace

DefaultPrinterCanvas::DefaultPrinterCanvas(platform::MessagePump* pump) : QtReportCanvas(pump) {}

void DefaultPrinterCanvas::checkTarget() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrinterError::noDefaultPrinter();
    if (info.printerName() == m_printerName || printing())
        return;
    // A new default destination: take its page size, resolution and printable area, keep the orientation.
    const QPrinter device(info, QPrinter::HighResolution);
    QPageLayout layout = device.pageLayout();
    layout.setOrientation(printer().pageLayout().orientation());
    printer().setResolution(device.resolution());
    printer().setPageLayout(layout);
    m_printerName = info.printerName();
}

QString DefaultPrinterCanvas::openJobFile() {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tambrix-report-XXXXXX.pdf"));
    file.setAutoRemove(false);
    if (!file.open())
        throw PrinterError::cannotOpen();
    return file.fileName();
}

void DefaultPrinterCanvas::deliver(const QString& file) {
    // The options the print system needs to put the landscape pages on its paper unchanged.
    const QByteArray media = printer().pageLayout().pageSize().key().toUtf8();
    std::vector<cups_option_t> options;
    options.push_back({const_cast<char*>("media"), const_cast<char*>(media.constData())});
    if (printer().pageLayout().orientation() == QPageLayout::Landscape)
        options.push_back({const_cast<char*>("landscape"), const_cast<char*>("")});
    const QByteArray name = m_printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray path = QFile::encodeName(file);
    const PrintFile2 printFile = cupsPrintFile2Function();
    const int job = printFile == nullptr
                        ? 0
                        : printFile(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), "Tambrix",
                                    static_cast<int>(options.size()), options.data());
    QFile::remove(file);
    if (job == 0)
        throw PrinterError::cannotOpen();
}

} // namespace tambrix::qtoutput
