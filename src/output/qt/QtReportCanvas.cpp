#include "output/qt/QtReportCanvas.h"

#include "survey/RunTimeError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

namespace tambrix::qtoutput {

QtReportCanvas::QtReportCanvas(platform::MessagePump* pump)
    : m_printer(QPrinter::HighResolution), m_pump(pump) {
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setCreator(QStringLiteral("Tambrix"));
    m_printer.setDocName(QStringLiteral("Tambrix"));
}

QtReportCanvas::~QtReportCanvas() {
    abortDocument();
}

PageOrientation QtReportCanvas::orientation() {
    checkTarget();
    return m_printer.pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                          : PageOrientation::Portrait;
}

void QtReportCanvas::setOrientation(PageOrientation orientation) {
    if (printing())
        throw PrinterError::printingInProgress();
    m_printer.setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

void QtReportCanvas::beginDocument() {
    if (printing())
        throw PrinterError::printingInProgress();
    m_jobFile = openJobFile();
    m_printer.setOutputFileName(m_jobFile);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&m_printer)) {
        QFile::remove(m_jobFile);
        m_jobFile.clear();
        throw PrinterError::cannotOpen();
    }
    m_painter = std::move(painter);
    m_jobOpen = true;
}

void QtReportCanvas::newPage() {
    if (!m_printer.newPage())
        throw PrinterError::cannotOpen();
    dispatch();
}

void QtReportCanvas::endDocument() {
    // The job counts as open while its last page is passed on, messages dispatched included.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{m_jobOpen};
    closeJob(true);
    dispatch();
}

void QtReportCanvas::abortDocument() noexcept {
    if (m_painter)
        closeJob(false);
    m_jobOpen = false;
}

// Ends the painter (which finishes the PDF), then passes the file on or removes it. The job is closed
// afterwards whatever happens, so that a failure leaves no job open.
void QtReportCanvas::closeJob(bool passOn) {
    const bool finished = m_painter->end();
    m_painter.reset();
    const QString file = std::exchange(m_jobFile, QString());
    m_printer.setOutputFileName(QString());
    if (!passOn || !finished) {
        QFile::remove(file);
        if (passOn)
            throw PrinterError::cannotOpen();
        return;
    }
    try {
        deliver(file);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

PrintableArea QtReportCanvas::printableArea() {
    return {m_printer.width(), m_printer.height()};
}

void QtReportCanvas::setFont(const ReportFont& font) {
    QFont qfont(QString::fromStdString(font.name));
    qfont.setPointSize(font.points);
    qfont.setBold(font.bold);
    qfont.setUnderline(font.underline);
    m_painter->setFont(qfont);
}

int QtReportCanvas::textWidth(const std::string& text) {
    return m_painter->fontMetrics().horizontalAdvance(QString::fromUtf8(text));
}

int QtReportCanvas::textHeight(const std::string&) {
    return m_painter->fontMetrics().height();
}

void QtReportCanvas::drawText(int x, int y, const std::string& text) {
    if (text.empty())
        return;
    const QString qtext = QString::fromUtf8(text);
    const QFontMetrics metrics = m_painter->fontMetrics();
    // The text's own cell is filled white first, so it covers what an earlier text left under it.
    m_painter->fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()), Qt::white);
    m_painter->drawText(x, y + metrics.ascent(), qtext);
}

void QtReportCanvas::dispatch() {
    if (m_pump)
        m_pump->dispatchPending();
}

} // namespace tambrix::qtoutput
