/*
 * Prints report pages through GDI on the default printer. beginDocument() reads that printer's
 * settings, merges in the orientation, makes a device context and opens the job; newPage() and
 * endDocument() then finish the pages and abortDocument() discards the job. Measuring and drawing
 * work on the same device context, so they need an open job. Fonts are cached per job because
 * their pixel heights depend on the device, and closeDevice() drops them together with the
 * context.
 */
#include "output/win32/GdiPrinterCanvas.h"

#include "base/RunTimeError.h"
#include "output/win32/Utf16Text.h"

#include <winspool.h>

#include <cstdint>
#include <vector>

namespace tambrix::win32output {

namespace {

// A printer opened for its settings, closed when the object goes.
class OpenedPrinter {
public:
    explicit OpenedPrinter(std::wstring name) : m_name(std::move(name)) {
        // A throw here skips the destructor, so ClosePrinter only ever sees a handle that was
        // opened.
        if (!::OpenPrinterW(m_name.data(), &m_handle, nullptr))
            throw PrinterError::cannotOpen();
    }
    ~OpenedPrinter() { ::ClosePrinter(m_handle); }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;

    // The printer's own settings with the orientation changed to `orientation`, as the printer's driver
    // merges them. The buffer holds the DEVMODEW and the driver's private part behind it.
    std::vector<std::uint64_t> settingsWith(PageOrientation orientation) {
        // With mode 0 the call returns the bytes needed, the driver's private part included; a
        // failure is negative and is caught by the size check.
        const LONG size = ::DocumentPropertiesW(nullptr, m_handle, m_name.data(), nullptr, nullptr, 0);
        if (size < static_cast<LONG>(sizeof(DEVMODEW)))
            throw PrinterError::cannotOpen();
        // Eight-byte elements keep the DEVMODEW aligned, and the size is rounded up: 225 bytes
        // give (225 + 7) / 8 = 29 elements, or 232 bytes.
        std::vector<std::uint64_t> buffer((static_cast<std::size_t>(size) + 7) / 8);
        auto* mode = reinterpret_cast<DEVMODEW*>(buffer.data());
        if (::DocumentPropertiesW(nullptr, m_handle, m_name.data(), mode, nullptr, DM_OUT_BUFFER) != IDOK)
            throw PrinterError::cannotOpen();
        mode->dmFields |= DM_ORIENTATION;
        mode->dmOrientation =
            orientation == PageOrientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // The same buffer goes in and out, so the driver can bring its private part into line with
        // the changed orientation.
        if (::DocumentPropertiesW(nullptr, m_handle, m_name.data(), mode, mode,
                                  DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
            throw PrinterError::cannotOpen();
        return buffer;
    }

private:
    std::wstring m_name; // the calls take it unqualified by const
    HANDLE m_handle = nullptr;
};

} // namespace

GdiPrinterCanvas::GdiPrinterCanvas(platform::MessagePump* pump) : m_pump(pump) {}

GdiPrinterCanvas::~GdiPrinterCanvas() {
    abortDocument();
}

std::wstring GdiPrinterCanvas::defaultPrinter() {
    // The first call only asks for the length in characters, the terminating zero included; that
    // zero is cut off again below.
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        throw PrinterError::noDefaultPrinter();
    std::wstring name(size, L'\0');
    if (!::GetDefaultPrinterW(name.data(), &size))
        throw PrinterError::noDefaultPrinter();
    name.resize(name.find(L'\0'));
    if (name.empty())
        throw PrinterError::noDefaultPrinter();
    return name;
}

PageOrientation GdiPrinterCanvas::orientation() {
    // During a job the name stays that of the printer being printed to, even if the user changes
    // the default meanwhile.
    if (!m_jobOpen)
        m_printerName = FromUtf16(defaultPrinter());
    return m_orientation;
}

void GdiPrinterCanvas::setOrientation(PageOrientation orientation) {
    if (m_jobOpen)
        throw PrinterError::printingInProgress();
    m_orientation = orientation;
}

GdiPrinterCanvas::DeviceContext GdiPrinterCanvas::openDevice(const std::wstring& printer) {
    // The printer handle closes at the end of this statement; the settings must stay alive until
    // CreateDCW has read them.
    std::vector<std::uint64_t> settings = OpenedPrinter(printer).settingsWith(m_orientation);
    DeviceContext dc(
        ::CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(settings.data())));
    if (!dc)
        throw PrinterError::cannotOpen();
    return dc;
}

void GdiPrinterCanvas::beginDocument() {
    if (m_jobOpen)
        throw PrinterError::printingInProgress();
    const std::wstring printer = defaultPrinter();
    // The context stays local until StartDocW succeeds, so a refused job leaves the members
    // untouched and the context is deleted on the way out.
    DeviceContext dc = openDevice(printer);
    DOCINFOW job{};
    job.cbSize = sizeof job;
    job.lpszDocName = L"Tambrix";
    if (::StartDocW(dc.get(), &job) <= 0)
        throw PrinterError::cannotOpen();
    m_printerName = FromUtf16(printer);
    m_dc = std::move(dc);
    // Taken before any font of the canvas is selected, as closeDevice() must put this one back.
    m_originalFont = ::GetCurrentObject(m_dc.get(), OBJ_FONT);
    m_jobOpen = true;
    // The job is already open in the print system here, so a refused first page has to abort it.
    if (::StartPage(m_dc.get()) <= 0) {
        abortDocument();
        throw PrinterError::cannotOpen();
    }
    startPage();
}

void GdiPrinterCanvas::newPage() {
    if (::EndPage(m_dc.get()) <= 0 || ::StartPage(m_dc.get()) <= 0)
        throw PrinterError::cannotOpen();
    startPage();
    dispatch();
}

void GdiPrinterCanvas::endDocument() {
    // The job counts as open while it is handed over, messages dispatched included.
    struct Closed {
        bool& open;
        // Runs on return and on a throw alike, after dispatch(), so a message handler that tries
        // to begin another job meanwhile gets the printing-in-progress error.
        ~Closed() { open = false; }
    } closed{m_jobOpen};
    const bool pageEnded = ::EndPage(m_dc.get()) > 0;
    const bool handedOver = pageEnded && ::EndDoc(m_dc.get()) > 0;
    if (!pageEnded)
        ::AbortDoc(m_dc.get());
    closeDevice();
    if (!handedOver)
        throw PrinterError::cannotOpen();
    dispatch();
}

void GdiPrinterCanvas::abortDocument() noexcept {
    if (m_dc) {
        ::AbortDoc(m_dc.get());
        closeDevice();
    }
    m_jobOpen = false;
}

void GdiPrinterCanvas::closeDevice() noexcept {
    // GDI does not delete a font that is still selected, so the original goes back before the
    // cache is cleared, and the context goes last.
    if (m_originalFont)
        ::SelectObject(m_dc.get(), m_originalFont);
    m_originalFont = nullptr;
    m_font = nullptr;
    m_fonts.clear();
    m_dc.reset();
}

// A page begins with the device context's defaults, which some drivers reset at StartPage: the report's
// drawing state is set again.
void GdiPrinterCanvas::startPage() {
    HDC dc = m_dc.get();
    ::SetMapMode(dc, MM_TEXT);
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    selectFont();
}

void GdiPrinterCanvas::selectFont() {
    ::SelectObject(m_dc.get(), m_font ? static_cast<HGDIOBJ>(m_font->font.get()) : m_originalFont);
}

PrintableArea GdiPrinterCanvas::printableArea() {
    if (!m_dc)
        return {};
    return {::GetDeviceCaps(m_dc.get(), HORZRES), ::GetDeviceCaps(m_dc.get(), VERTRES)};
}

void GdiPrinterCanvas::setFont(const ReportFont& font) {
    const std::string key =
        font.name + '/' + std::to_string(font.points) + (font.bold ? "b" : "") + (font.underline ? "u" : "");
    auto known = m_fonts.find(key);
    if (known == m_fonts.end()) {
        LOGFONTW wanted{};
        // A negative height asks for character height without internal leading: 12 points at 600
        // dots per inch give -(12 * 600 / 72) = -100.
        wanted.lfHeight = -::MulDiv(font.points, ::GetDeviceCaps(m_dc.get(), LOGPIXELSY), 72);
        wanted.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
        wanted.lfUnderline = font.underline ? TRUE : FALSE;
        wanted.lfCharSet = DEFAULT_CHARSET;
        wanted.lfOutPrecision = OUT_TT_PRECIS;
        wanted.lfQuality = DEFAULT_QUALITY;
        wanted.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
        // Cut to 31 UTF-16 units; the zeroed structure supplies the terminator.
        const std::wstring face = ToUtf16(font.name).substr(0, LF_FACESIZE - 1);
        face.copy(wanted.lfFaceName, face.size());
        Font made(::CreateFontIndirectW(&wanted));
        if (!made)
            throw PrinterError::cannotOpen();
        // Selected only to be measured; the former font returns before a failure can throw.
        const HGDIOBJ before = ::SelectObject(m_dc.get(), made.get());
        TEXTMETRICW metrics{};
        const bool measured = ::GetTextMetricsW(m_dc.get(), &metrics) != 0;
        ::SelectObject(m_dc.get(), before);
        if (!measured)
            throw PrinterError::cannotOpen();
        known = m_fonts.emplace(key, FontState{std::move(made), metrics.tmHeight}).first;
    }
    // Map elements keep their address when others are added, so this pointer holds until
    // closeDevice() clears the map.
    m_font = &known->second;
    selectFont();
}

int GdiPrinterCanvas::textWidth(const std::string& text) {
    const std::wstring wide = ToUtf16(text);
    SIZE extent{};
    // Empty text skips the call and measures 0.
    if (!wide.empty() &&
        !::GetTextExtentPoint32W(m_dc.get(), wide.c_str(), static_cast<int>(wide.size()), &extent))
        throw PrinterError::cannotOpen();
    return extent.cx;
}

int GdiPrinterCanvas::textHeight(const std::string&) {
    if (m_font)
        return m_font->height;
    TEXTMETRICW metrics{};
    if (!::GetTextMetricsW(m_dc.get(), &metrics))
        throw PrinterError::cannotOpen();
    return metrics.tmHeight;
}

void GdiPrinterCanvas::drawText(int x, int y, const std::string& text) {
    const std::wstring wide = ToUtf16(text);
    if (!wide.empty() && !::TextOutW(m_dc.get(), x, y, wide.c_str(), static_cast<int>(wide.size())))
        throw PrinterError::cannotOpen();
}

void GdiPrinterCanvas::dispatch() {
    if (m_pump)
        m_pump->dispatchPending();
}

} // namespace tambrix::win32output
