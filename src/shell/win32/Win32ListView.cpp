/*
 * Shows a result grid in a virtual list view, which asks for each cell's text through
 * LVN_GETDISPINFOW. The parent passes its WM_NOTIFY to onNotify, which reads the cell from m_grid,
 * converts it and copies it into the control's buffer. After the grid has changed, refresh must
 * run, since the control itself holds the item count and the header texts. Widths pass through
 * m_scale on the way in and out; the row height is scaled only on the way in.
 */
#include "shell/win32/Win32ListView.h"

#include "shell/win32/Win32Text.h"
#include "window/FormDesign.h"

#include <algorithm>

namespace tambrix::shell::win32 {

namespace {

// COLORREF keeps red in its lowest byte, so the bytes of a 0xRRGGBB value change places: 0x123456
// becomes 0x563412.
COLORREF colorOf(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

ResultListView::ResultListView(HWND parent, int id, const ResultGrid& grid, TextEncoding encoding)
    : m_grid(grid), m_encoding(encoding),
      m_list(::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                   LVS_SHOWSELALWAYS | LVS_OWNERDATA | LVS_SHAREIMAGELISTS,
                               0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               ::GetModuleHandleW(nullptr), nullptr)) {
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    const COLORREF background = colorOf(window::kGridBackground);
    ListView_SetBkColor(m_list, background);
    ListView_SetTextBkColor(m_list, background);
    for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
        LVCOLUMNW made{};
        made.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        made.fmt = LVCFMT_LEFT;
        made.cx = 0;
        made.pszText = const_cast<wchar_t*>(L"");
        ListView_InsertColumn(m_list, column, &made);
    }
}

void ResultListView::refresh() {
    const bool header = m_grid.fixedRows() > 0;
    const LONG_PTR style = ::GetWindowLongPtrW(m_list, GWL_STYLE);
    const LONG_PTR wanted = header ? style & ~LONG_PTR{LVS_NOCOLUMNHEADER} : style | LVS_NOCOLUMNHEADER;
    if (wanted != style)
        ::SetWindowLongPtrW(m_list, GWL_STYLE, wanted);
    for (int column = 0; column < ResultGrid::ColumnCount; ++column) {
        std::wstring text = header ? ToUtf16(ToUtf8(m_grid.cell(column, 0), m_encoding)) : std::wstring();
        LVCOLUMNW shown{};
        shown.mask = LVCF_TEXT;
        shown.pszText = text.data();
        ListView_SetColumn(m_list, column, &shown);
    }
    // Grid rows and list items differ by the fixed rows: 5 rows with 1 fixed give 4 items, and
    // item 0 is grid row 1. A grid with fewer rows than fixed ones gives 0, not a negative count.
    const int items = std::max(0, m_grid.rowCount() - firstItemRow());
    ListView_SetItemCountEx(m_list, items, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

void ResultListView::setColumnWidths(const std::array<int, ResultGrid::ColumnCount>& widths) {
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        ListView_SetColumnWidth(m_list, column, m_scale.device(widths[column]));
}

std::array<int, ResultGrid::ColumnCount> ResultListView::columnWidths() const {
    std::array<int, ResultGrid::ColumnCount> widths{};
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        widths[column] = m_scale.design(ListView_GetColumnWidth(m_list, column));
    return widths;
}

void ResultListView::setRowHeight(int height) {
    m_rowHeight = height;
    // The control gets the new list before m_rowImages lets go of the old one, so it is not left
    // with a destroyed list. LVS_SHAREIMAGELISTS leaves the destroying to m_rowImages. The image
    // is at least 1 pixel high.
    UniqueImageList images(::ImageList_Create(1, std::max(1, m_scale.device(height)), ILC_COLOR, 1, 0));
    ListView_SetImageList(m_list, images.get(), LVSIL_SMALL);
    m_rowImages = std::move(images);
}

void ResultListView::setScale(const DpiScale& scale, HFONT font) {
    // Read back before m_scale is replaced: afterwards the old device widths would be converted
    // with the wrong dpi.
    const std::array<int, ResultGrid::ColumnCount> widths = columnWidths();
    m_scale = scale;
    ::SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    setColumnWidths(widths);
    setRowHeight(m_rowHeight);
}

bool ResultListView::onNotify(NMHDR& header) {
    if (header.hwndFrom != m_list || header.code != LVN_GETDISPINFOW)
        return false;
    auto& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const int row = item.iItem + firstItemRow();
        std::wstring text;
        if (row >= 0 && row < m_grid.rowCount() && item.iSubItem >= 0 &&
            item.iSubItem < ResultGrid::ColumnCount)
            text = ToUtf16(ToUtf8(m_grid.cell(item.iSubItem, row), m_encoding));
        // cchTextMax counts the closing zero: a buffer of 260 takes 259 units of text, and longer
        // cells are cut.
        const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        text.copy(item.pszText, length);
        item.pszText[length] = L'\0';
    }
    if (item.mask & LVIF_IMAGE)
        item.iImage = I_IMAGENONE;
    return true;
}

} // namespace tambrix::shell::win32
