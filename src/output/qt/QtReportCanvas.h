#pragma once

#include "output/ReportCanvas.h"
#include "platform/SystemServices.h"

#include <QFont>
#include <QFontMetrics>
#include <QPrinter>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tambrix::qtoutput {

// The report canvas on a QPrinter that writes PDF into a file chosen when a job begins; what becomes of
// the file at the end of the job (handed to the print system, renamed into place) is up to the subclass,
// and a discarded job leaves nothing behind. Only one job is open at a time: setting the orientation or
// beginning while a job is open throws the printing-in-progress error. Pending window messages are
// dispatched through `pump` (when given) after each finished page.
class QtReportCanvas : public ReportCanvas {
public:
    explicit QtReportCanvas(platform::MessagePump* pump);
    ~QtReportCanvas() override;

    PageOrientation orientation() override;
    void setOrientation(PageOrientation orientation) override;
    void beginDocument() override;
    void newPage() override;
    void endDocument() override;
    void abortDocument() noexcept override;
    PrintableArea printableArea() override;
    void setFont(const ReportFont& font) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;
    void drawText(int x, int y, const std::string& text) override;

    bool printing() const { return m_jobOpen; }

protected:
    QPrinter& printer() { return m_printer; }

    // Before the orientation is read: makes sure there is somewhere to print to (throws PrinterError).
    virtual void checkTarget() {}
    // The file that the job's PDF goes to; throws when none can be made.
    virtual QString openJobFile() = 0;
    // The job's PDF is complete in `file`: pass it on. Throws when that fails; the file is then removed.
    virtual void deliver(const QString& file) = 0;

private:
    void dispatch();
    void closeJob(bool passOn);
    // A font used in the job, with the widths measured in it.
    struct FontState {
        explicit FontState(const QFontMetrics& fontMetrics) : metrics(fontMetrics) {}
        int width(const std::string& text);
        QFontMetrics metrics;
        std::unordered_map<std::string, int> widths;
    };
    // A text on the current page: where it stands, with its width exact or an upper bound.
    struct PageText {
        QRect area;
        bool exact;
        std::string text;
        FontState* font;
        void measure();
    };

    void startPage();
    bool coversEarlierText(PageText& cell);

    QPrinter m_printer;
    platform::MessagePump* m_pump;
    std::unique_ptr<QPainter> m_painter;
    std::map<std::string, FontState> m_fonts; // of the open job, by name, size and style
    FontState* m_font = nullptr;              // the painter's current font
    std::vector<PageText> m_pageTexts;        // the texts of the current page, in drawing order
    int m_tallest = 0;                        // the greatest height among them
    bool m_downwards = true;                  // every text so far stood no higher than the one before
    QString m_jobFile;
    std::string m_jobFileName; // the same, made at the start so that removing it needs no memory
    bool m_jobOpen = false;    // from the beginning of a job until its last page has been passed on
};

} // namespace tambrix::qtoutput
