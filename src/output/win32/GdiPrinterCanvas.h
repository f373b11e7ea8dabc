#pragma once

#include "output/ReportCanvas.h"
#include "platform/SystemServices.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace tambrix::win32output {

// The report canvas of the user's default printer (GetDefaultPrinterW), through GDI, as that printer is at
// each report. A job is a printer device context made with the printer's own settings and the canvas's
// orientation (DEVMODE dmOrientation), opened by StartDocW under the document name "Tambrix" and drawn page
// by page (StartPage, EndPage); the print system takes each finished page, and EndDoc hands the job over,
// while AbortDoc discards everything of it. Fonts are made at the size in points on paper at the printer's
// vertical resolution; texts (UTF-8) are drawn with TextOutW on an opaque white background. Only one job is
// open at a time: setting the orientation or beginning while a job is open throws the printing-in-progress
// error. Pending window messages are dispatched through `pump` (when given) after each finished page and
// after the job has been handed over. The orientation starts as portrait and stays with this object from
// report to report.
class GdiPrinterCanvas final : public ReportCanvas {
public:
    explicit GdiPrinterCanvas(platform::MessagePump* pump);
    ~GdiPrinterCanvas() override;

    // Without a default printer: PrinterError::noDefaultPrinter() (outside a job).
    PageOrientation orientation() override;
    void setOrientation(PageOrientation orientation) override;
    // PrinterError::noDefaultPrinter() without a default printer; PrinterError::cannotOpen() when its
    // settings cannot be read, its device context cannot be made or the job is refused (StartDocW,
    // StartPage).
    void beginDocument() override;
    // PrinterError::cannotOpen() when the printer refuses the page (EndPage, StartPage).
    void newPage() override;
    // PrinterError::cannotOpen() when the printer refuses the last page or the job (EndPage, EndDoc); the
    // job is closed either way.
    void endDocument() override;
    void abortDocument() noexcept override;
    // The device's printable area (HORZRES by VERTRES) while a job is open, 0 by 0 otherwise.
    PrintableArea printableArea() override;
    void setFont(const ReportFont& font) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;
    void drawText(int x, int y, const std::string& text) override;

    bool printing() const { return m_jobOpen; }
    // The printer (UTF-8) that the last job went to, or the one the orientation was last read for; empty
    // before either.
    const std::string& printerName() const { return m_printerName; }

private:
    struct DeviceContextDeleter {
        void operator()(HDC dc) const { ::DeleteDC(dc); }
    };
    struct FontDeleter {
        void operator()(HFONT font) const { ::DeleteObject(font); }
    };
    using DeviceContext = std::unique_ptr<std::remove_pointer_t<HDC>, DeviceContextDeleter>;
    using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
    // A font of the open job with its line height.
    struct FontState {
        Font font;
        int height = 0;
    };

    std::wstring defaultPrinter();
    DeviceContext openDevice(const std::wstring& printer);
    void startPage();
    void selectFont();
    void closeDevice() noexcept;
    void dispatch();

    platform::MessagePump* m_pump;
    PageOrientation m_orientation = PageOrientation::Portrait;
    std::string m_printerName;
    DeviceContext m_dc;
    HGDIOBJ m_originalFont = nullptr;         // the device context's own font, put back before it goes
    std::map<std::string, FontState> m_fonts; // of the open job, by name, size and style
    FontState* m_font = nullptr;              // the current font; null: the device context's own
    bool m_jobOpen = false; // from the beginning of a job until its last page has been handed over
};

} // namespace tambrix::win32output
