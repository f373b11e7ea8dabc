#pragma once

#include "output/qt/QtReportCanvas.h"

#include <QString>

namespace tambrix::qtoutput {

// The report canvas of the system's default printer, the print system's (CUPS) default destination, as
// it is at each report. A job is drawn as PDF into a private temporary file with the printer's page size,
// resolution and printable area, and handed to the print system as one job when it ends; a discarded
// job never reaches the printer. The orientation stays with this object from report to report.
class DefaultPrinterCanvas final : public QtReportCanvas {
public:
    explicit DefaultPrinterCanvas(platform::MessagePump* pump);

    // The destination that the last report went to (empty before the first).
    const QString& printerName() const { return m_printerName; }

protected:
    void checkTarget() override;
    QString openJobFile() override;
    void deliver(const QString& file) override;

private:
    QString m_printerName;
};

} // namespace tambrix::qtoutput
