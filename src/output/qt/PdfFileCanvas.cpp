/*
 * Supplies the base canvas with a temporary file for each job and puts it under the report's name
 * when the job ends. The object is also the base's message pump, so the dispatch after each page
 * becomes a question whether to stop, and a stop travels out as an exception. When deliver throws,
 * the base class removes the temporary file.
 */
#include "output/qt/PdfFileCanvas.h"

#include "output/qt/ReportFileError.h"
#include "output/qt/ReportTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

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
    // The size test also keeps the seek below from going to a negative position.
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 16)
        return false;
    pdf.seek(pdf.size() - 16);
    return pdf.readAll().contains("%%EOF");
}

} // namespace

// MessagePump is listed before QtReportCanvas among the bases, so it is already constructed when
// its pointer is passed on here.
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

void PdfFileCanvas::dispatchPending() {
    // The base dispatches once more after deliver. Without m_delivered, a stop requested by then
    // would be reported although the new file is already in place.
    if (!m_delivered && m_stopRequested && m_stopRequested())
        throw ReportStopped();
}

QString PdfFileCanvas::openJobFile() {
    m_delivered = false;
    const QFileInfo target(this->target());
    // Created in the target's own directory because a rename cannot cross file systems.
    QTemporaryFile file(
        target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    // The object closes the file on return; the file itself must outlive it, as the printer writes
    // to it by name.
    file.setAutoRemove(false);
    if (!file.open())
        fail(file.errorString());
    return file.fileName();
}

void PdfFileCanvas::deliver(const QString& file) {
    if (!endsLikePdf(file))
        fail(QStringLiteral("the file could not be written completely (is the disk full?)"));
    // QTemporaryFile creates files for the owner alone, and the rename would carry that over to
    // the report.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // What stands under the name may have changed while the report was drawn.
    const QString target = this->target();
    // The last chance to stop: past the rename, an earlier report under this name is gone.
    dispatchPending();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error)
        fail(QString::fromStdString(error.message()));
    m_delivered = true;
}

} // namespace tambrix::qtoutput
