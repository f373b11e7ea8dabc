#pragma once

#include <string>

namespace tambrix {

enum class PageOrientation { Portrait, Landscape };

// A font as the report sets it: only name, size in points on paper and style; everything else stays as
// the printer has it.
struct ReportFont {
    std::string name;
    int points = 0;
    bool bold = false;
    bool underline = false;
    bool operator==(const ReportFont&) const = default;
};

// The printable area in printer pixels: the right and bottom edges of the canvas's clip rectangle, which
// are also the page width and height.
struct PrintableArea {
    int width = 0;
    int height = 0;
};

// What the printed report needs from a printer: its orientation, the print job, the printable area and a
// canvas that measures and draws text. The Qt printer implements it; tests record every call. Texts are
// UTF-8. Failures of the printer are thrown as PrinterError.
class ReportCanvas {
public:
    ReportCanvas() = default;
    ReportCanvas(const ReportCanvas&) = delete;
    ReportCanvas& operator=(const ReportCanvas&) = delete;
    virtual ~ReportCanvas() = default;

    // Read and set outside a print job; setting it while a job is open throws the printing-in-progress
    // error. Reading it first checks that there is a usable printer (no default printer: PrinterError).
    virtual PageOrientation orientation() = 0;
    virtual void setOrientation(PageOrientation orientation) = 0;

    // Opens the print job on a first, empty page. Throws PrinterError when the device cannot be opened.
    virtual void beginDocument() = 0;
    // Passes the finished page on and starts an empty one; pending window messages are dispatched meanwhile,
    // so a command given then runs in the middle of the report.
    virtual void newPage() = 0;
    // Passes the last page on and closes the job, dispatching pending messages as newPage does.
    virtual void endDocument() = 0;
    // Discards an open job without passing anything on; never throws.
    virtual void abortDocument() noexcept = 0;

    // Valid while a job is open.
    virtual PrintableArea printableArea() = 0;
    virtual void setFont(const ReportFont& font) = 0;
    // Width and height of a text in the current font, in printer pixels.
    virtual int textWidth(const std::string& text) = 0;
    virtual int textHeight(const std::string& text) = 0;
    // Draws the text in the current font with its top-left corner at (x, y), on an opaque white background.
    virtual void drawText(int x, int y, const std::string& text) = 0;
};

} // namespace tambrix
