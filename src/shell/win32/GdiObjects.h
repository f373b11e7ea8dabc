#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tambrix::shell::win32 {

// Owners of the GDI objects the window makes (fonts, brushes), deleted when the owner goes.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

// The screen's device context, for measuring texts as the controls draw them there (a memory context may
// round a face's widths otherwise); released when the owner goes.
class MeasuringDc {
public:
    MeasuringDc() : m_dc(::GetDC(nullptr)) {}
    ~MeasuringDc() {
        if (m_dc)
            ::ReleaseDC(nullptr, m_dc);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

// Selects an object into a device context and puts the one it replaced back when the owner goes.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (m_previous)
            ::SelectObject(m_dc, m_previous);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

} // namespace tambrix::shell::win32
