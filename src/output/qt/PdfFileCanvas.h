#pragma once

#include "output/qt/QtReportCanvas.h"
#include "output/qt/ReportTemporary.h"

#include <QString>

#include <functional>
#include <memory>

namespace tambrix::qtoutput {

// The report canvas of a PDF file: the page size of the locale (Letter where the locale measures in
// inches, A4 elsewhere) with a quarter-inch margin standing for a printer's unprintable edge. The report
// goes where ReportTarget says (through symbolic links, which stay), checked when a job begins and again
// when it ends. A job is written to a temporary file beside that file (ReportTemporary) and renamed over it
// only once the PDF is complete, so that a failed report leaves no half-written file under that name; the
// report keeps the mode of a file it replaces, and a new one has the mode the umask gives. `stopRequested`,
// when given, is asked after each page and just before the rename; once it answers true the job is discarded
// (ReportStopped). File failures throw ReportFileError.
class PdfFileCanvas final : private platform::MessagePump, public QtReportCanvas {
public:
    explicit PdfFileCanvas(QString fileName, std::function<bool()> stopRequested = {});

protected:
    QString openJobFile() override;
    void deliver(const QString& file) override;

private:
    // After each page: throws ReportStopped when a stop is requested and the file is not in place yet.
    void dispatchPending() override;
    [[noreturn]] void fail(const QString& reason) const;
    QString target() const;

    QString m_fileName;
    std::function<bool()> m_stopRequested;
    std::unique_ptr<ReportTemporary> m_temporary; // the current job's file, held until the next job
    bool m_delivered = false;                     // the current job's file is in place
};

} // namespace tambrix::qtoutput
