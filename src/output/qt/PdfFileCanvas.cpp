#include "output/qt/PdfFileCanvas.h"

#include "output/qt/ReportFileError.h"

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
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 16)
        return false;
    pdf.seek(pdf.size() - 16);
    return pdf.readAll().contains("%%EOF");
}

} // namespace

PdfFileCanvas::PdfFileCanvas(QString fileName) : QtReportCanvas(nullptr), m_fileName(std::move(fileName)) {
    printer().setPageLayout(QPageLayout(localePageSize(), QPageLayout::Portrait,
                                        QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                                        QPageLayout::Point));
}

void PdfFileCanvas::fail(const QString& reason) const {
    throw ReportFileError("the report cannot be written to " + m_fileName.toStdString() + ": " +
                          reason.toStdString());
}

QString PdfFileCanvas::openJobFile() {
    const QFileInfo target(m_fileName);
    if (target.isDir())
        fail(QStringLiteral("it is a directory"));
    if (!target.dir().exists())
        fail(QStringLiteral("no such directory"));
    QTemporaryFile file(
        target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        fail(file.errorString());
    return file.fileName();
}

void PdfFileCanvas::deliver(const QString& file) {
    if (!endsLikePdf(file))
        fail(QStringLiteral("the file could not be written completely (is the disk full?)"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file).toStdString(),
                            QFile::encodeName(m_fileName).toStdString(), error);
    if (error)
        fail(QString::fromStdString(error.message()));
}

} // namespace tambrix::qtoutput
