#include "output/qt/QtReportCanvas.h"

#include "base/RunTimeError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include <unistd.h>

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
    m_jobFileName = QFile::encodeName(m_jobFile).toStdString();
    m_printer.setOutputFileName(m_jobFile);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&m_printer)) {
        QFile::remove(m_jobFile);
        m_jobFile.clear();
        throw PrinterError::cannotOpen();
    }
    m_painter = std::move(painter);
    m_fonts.clear();
    m_font = &m_fonts.try_emplace(std::string(), m_painter->fontMetrics()).first->second;
    m_jobOpen = true;
    startPage();
}

void QtReportCanvas::newPage() {
    if (!m_printer.newPage())
        throw PrinterError::cannotOpen();
    startPage();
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
    if (m_painter) {
        try {
            closeJob(false);
        } catch (...) {
            // Ending the painter failed too (memory that ran out): the unfinished file goes all the same.
            ::unlink(m_jobFileName.c_str());
        }
    }
    m_jobOpen = false;
}

// Ends the painter (which finishes the PDF), then passes the file on or removes it. The job is closed
// afterwards whatever happens, so that a failure leaves no job open.
void QtReportCanvas::closeJob(bool passOn) {
    std::unique_ptr<QPainter> painter = std::move(m_painter);
    m_font = nullptr;
    m_fonts.clear();
    bool finished = false;
    try {
        finished = painter->end();
    } catch (...) {
        // Memory ran out while the PDF was being finished. Ending the painter once more, as its destructor
        // would, fails the same way and ends the process, so it is let go as the failure left it (on the
        // way to the command's end); the unfinished file goes.
        static_cast<void>(painter.release());
        ::unlink(m_jobFileName.c_str());
        m_jobFile.clear();
        throw;
    }
    painter.reset();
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
    const std::string key =
        font.name + '/' + std::to_string(font.points) + (font.bold ? "b" : "") + (font.underline ? "u" : "");
    m_font = &m_fonts.try_emplace(key, m_painter->fontMetrics()).first->second;
}

int QtReportCanvas::textWidth(const std::string& text) {
    return m_font->width(text);
}

int QtReportCanvas::textHeight(const std::string&) {
    return m_font->metrics.height();
}

int QtReportCanvas::FontState::width(const std::string& text) {
    const auto known = widths.find(text);
    if (known != widths.end())
        return known->second;
    const int measured = metrics.horizontalAdvance(QString::fromUtf8(text));
    widths.emplace(text, measured);
    return measured;
}

void QtReportCanvas::drawText(int x, int y, const std::string& text) {
    if (text.empty())
        return;
    // Where the layout measured the text followed by two spaces, that width bounds the text's own; the
    // exact width is measured only when the bound reaches into an earlier text.
    PageText cell{QRect(x, y, 0, m_font->metrics.height()), true, text, m_font};
    const auto padded = m_font->widths.find(text + "  ");
    if (padded != m_font->widths.end()) {
        cell.area.setWidth(padded->second);
        cell.exact = false;
    } else {
        cell.area.setWidth(m_font->width(text));
    }
    // The text stands on an opaque white background. The page is white, so the background shows only
    // where it covers an earlier text; it is drawn there alone, which keeps the file small.
    if (coversEarlierText(cell))
        m_painter->fillRect(cell.area, Qt::white);
    m_downwards = m_downwards && (m_pageTexts.empty() || m_pageTexts.back().area.top() <= y);
    m_tallest = std::max(m_tallest, cell.area.height());
    m_painter->drawText(x, y + m_font->metrics.ascent(), QString::fromUtf8(text));
    m_pageTexts.push_back(std::move(cell));
}

void QtReportCanvas::PageText::measure() {
    if (!exact)
        area.setWidth(font->width(text));
    exact = true;
}

bool QtReportCanvas::coversEarlierText(PageText& cell) {
    // Texts usually come down the page; while they do, only those whose top lies less than the tallest
    // text's height above this one can reach into it.
    const bool downwards =
        m_downwards && (m_pageTexts.empty() || m_pageTexts.back().area.top() <= cell.area.top());
    for (auto earlier = m_pageTexts.rbegin(); earlier != m_pageTexts.rend(); ++earlier) {
        if (downwards && earlier->area.top() + m_tallest <= cell.area.top())
            break;
        if (!earlier->area.intersects(cell.area))
            continue;
        earlier->measure();
        cell.measure();
        if (earlier->area.intersects(cell.area))
            return true;
    }
    return false;
}

void QtReportCanvas::startPage() {
    m_pageTexts.clear();
    m_tallest = 0;
    m_downwards = true;
}

void QtReportCanvas::dispatch() {
    if (m_pump)
        m_pump->dispatchPending();
}

} // namespace tambrix::qtoutput
