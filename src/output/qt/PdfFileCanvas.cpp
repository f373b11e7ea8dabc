/*
 * Draws a report into a temporary file and renames it over its destination once the PDF is
 * complete. The base canvas sets the order: openJobFile when a job begins, dispatchPending after
 * each page, deliver once the PDF is finished, then dispatchPending again. When deliver throws,
 * the base canvas removes the temporary file, so the steps there need no cleanup.
 */
#include "output/qt/PdfFileCanvas.h"

#include "output/qt/ReportFileError.h"
#include "output/qt/ReportTarget.h"
#include "output/qt/ReportTemporary.h"

#include <QFile>
#include <QLocale>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace tambrix::qtoutput {

namespace {

constexpr double kMarginPoints = 18.0;

QPageSize localePageSize() {
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

// A complete PDF ends with its end-of-file marker; a full disk cuts it off.
bool endsLikePdf(const QString& file) {
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 16)
        return false;
    // The marker takes five bytes, so the last 16 leave room for a line ending after it; the size
    // check above keeps this offset from going negative.
    pdf.seek(pdf.size() - 16);
    return pdf.readAll().contains("%%EOF");
}

} // namespace

PdfFileCanvas::PdfFileCanvas(QString fileName, std::function<bool()> stopRequested)
    : QtReportCanvas(this), m_fileName(std::move(fileName)), m_stopRequested(std::move(stopRequested)) {
    printer().setPageLayout(QPageLayout(localePageSize(), QPageLayout::Portrait,
                                        QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                                        QPageLayout::Point));
}

void PdfFileCanvas::fail(const QString& reason) const {
    throw ReportFileError("the report cannot be written to " + m_fileName.toStdString() + ": " +
                          reason.toStdString());
}

QString PdfFileCanvas::target() const {
    return QFile::decodeName(ReportTarget(QFile::encodeName(m_fileName).toStdString()).c_str());
}

// Once m_delivered is set a stop is ignored: endDocument dispatches again after the rename, and
// throwing then would report a stop although the file is in place.
void PdfFileCanvas::dispatchPending() {
    if (!m_delivered && m_stopRequested && m_stopRequested())
        throw ReportStopped();
}

QString PdfFileCanvas::openJobFile() {
    m_delivered = false;
    // Built from the path with links resolved, so the temporary file lies beside the real file and
    // the rename in deliver stays in one directory.
    m_temporary = std::make_unique<ReportTemporary>(QFile::encodeName(target()).toStdString());
    if (!m_temporary->valid())
        fail(QString::fromLocal8Bit(std::strerror(m_temporary->error())));
    return QFile::decodeName(m_temporary->path().c_str());
}

void PdfFileCanvas::deliver(const QString& file) {
    if (!endsLikePdf(file))
        fail(QStringLiteral("the file could not be written completely (is the disk full?)"));
    // What stands under the name may have changed while the report was drawn. A file that is replaced keeps
    // its mode; a new one has the mode the umask gave it.
    const QString target = this->target();
    // Done before the rename, so the report does not appear under its name with another mode
    // first.
    if (!m_temporary->takeModeOf(QFile::encodeName(target).toStdString()))
        fail(QString::fromLocal8Bit(std::strerror(m_temporary->error())));
    dispatchPending();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error)
        fail(QString::fromStdString(error.message()));
    m_delivered = true;
}

} // namespace tambrix::qtoutput
