#pragma once

#include "base/RunTimeError.h"
#include "output/ReportCanvas.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrix::testing {

// A report canvas that records every call. In the 8-point fonts every byte of a text is `charWidth`
// pixels wide, in other sizes in proportion (so a width measured in the wrong font shows); a text is
// `titleHeight` high in the 12-point font and `smallHeight` in the others. It behaves as the printing
// platform does: no printer -> the no-default-printer error when the orientation is read; orientation or
// begin while a job is open -> the printing-in-progress error.
class RecordingCanvas final : public ReportCanvas {
public:
    enum class Kind { Orientation, Begin, NewPage, End, Abort, Font, Text };
    struct Event {
        Kind kind = Kind::Text;
        int x = 0;
        int y = 0;
        std::string text;
        ReportFont font;
    };

    PrintableArea area{6768, 4752};
    int charWidth = 10;
    int titleHeight = 40;
    int smallHeight = 20;
    bool hasPrinter = true;
    PageOrientation current = PageOrientation::Portrait;
    std::function<void()> onPageDone; // runs where the platform dispatches messages
    std::vector<Event> events;

    // Texts drawn, in order, each with its page (1 for the first).
    struct Drawn {
        int page;
        int x;
        int y;
        std::string text;
        ReportFont font;
    };
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        int page = 1;
        ReportFont font;
        for (const Event& event : events) {
            if (event.kind == Kind::NewPage)
                ++page;
            else if (event.kind == Kind::Font)
                font = event.font;
            else if (event.kind == Kind::Text)
                out.push_back({page, event.x, event.y, event.text, font});
        }
        return out;
    }
    int count(Kind kind) const {
        int n = 0;
        for (const Event& event : events)
            n += event.kind == kind;
        return n;
    }

    PageOrientation orientation() override {
        if (!hasPrinter)
            throw PrinterError::noDefaultPrinter();
        return current;
    }
    void setOrientation(PageOrientation orientation) override {
        if (m_open)
            throw PrinterError::printingInProgress();
        current = orientation;
        record(Kind::Orientation, orientation == PageOrientation::Landscape);
    }
    void beginDocument() override {
        if (m_open)
            throw PrinterError::printingInProgress();
        m_open = true;
        record(Kind::Begin);
    }
    void newPage() override {
        record(Kind::NewPage);
        if (onPageDone)
            onPageDone();
    }
    void endDocument() override {
        record(Kind::End);
        if (onPageDone)
            onPageDone();
        m_open = false;
    }
    void abortDocument() noexcept override {
        m_open = false;
        record(Kind::Abort);
    }
    PrintableArea printableArea() override { return area; }
    void setFont(const ReportFont& font) override {
        m_font = font;
        record(Kind::Font).font = font;
    }
    int textWidth(const std::string& text) override {
        return charWidth * static_cast<int>(text.size()) * m_font.points / 8;
    }
    int textHeight(const std::string&) override { return m_font.points >= 12 ? titleHeight : smallHeight; }
    void drawText(int x, int y, const std::string& text) override { record(Kind::Text, x, y).text = text; }

    // Back to a fresh canvas with the default settings.
    void reset() {
        area = {6768, 4752};
        charWidth = 10;
        titleHeight = 40;
        smallHeight = 20;
        hasPrinter = true;
        current = PageOrientation::Portrait;
        onPageDone = nullptr;
        events.clear();
        m_open = false;
        m_font = {};
    }

private:
    Event& record(Kind kind, int x = 0, int y = 0) {
        Event event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        events.push_back(event);
        return events.back();
    }

    bool m_open = false;
    ReportFont m_font;
};

} // namespace tambrix::testing
