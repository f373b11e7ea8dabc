#pragma once

#include "output/qt/QtReportCanvas.h"

#include <QString>

namespace tambrix::qtoutput {

// The report canvas of a PDF file: the page size of the locale (Letter where the locale measures in
// inches, A4 elsewhere) with a quarter-inch margin standing for a printer's unprintable edge. A job is
// written to a temporary file beside `fileName` and renamed over it only once the PDF is complete, so
// that a failed report leaves no half-written file under that name. File failures throw ReportFileError.
class PdfFileCanvas final : public QtReportCanvas {
public:
    explicit PdfFileCanvas(QString fileName);

protected:
    QString openJobFile() override;
    void deliver(const QString& file) override;

private:
    [[noreturn]] void fail(const QString& reason) const;

    QString m_fileName;
};

} // namespace tambrix::qtoutput
