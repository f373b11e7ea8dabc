#pragma once

#include "base/TextEncoding.h"
#include "check/ResultGrid.h"
#include "shell/win32/DpiScale.h"

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <memory>
#include <type_traits>

namespace tambrix::shell::win32 {

// The result grid as the common controls' list view in report view: a column per result column whose width
// the user drags, the grid's fixed row as the header (hidden once the grid has none, when row 0 is an
// ordinary row), one item per other row, grid lines, a click selecting the whole row, nothing editable.
// The list view asks for its texts (it has no data of its own, LVS_OWNERDATA), so it always shows the grid
// as it is; cells are the back end's bytes shown as Unicode. Widths and the row height are kept in design
// pixels and shown scaled to the window's dpi.
class ResultListView {
public:
    // Makes the list view as the child `id` of `parent`, at no size yet, over `grid` in `encoding`.
    ResultListView(HWND parent, int id, const ResultGrid& grid, TextEncoding encoding);
    ResultListView(const ResultListView&) = delete;
    ResultListView& operator=(const ResultListView&) = delete;

    HWND handle() const { return m_list; }
    // Shows the grid anew: its rows, its header row's texts and whether it has one.
    void refresh();

    // Column widths and the row height in design pixels, shown at `scale`.
    void setColumnWidths(const std::array<int, ResultGrid::ColumnCount>& widths);
    std::array<int, ResultGrid::ColumnCount> columnWidths() const;
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // The window's dpi changed: widths and row height are shown at the new scale, in `font`.
    void setScale(const DpiScale& scale, HFONT font);

    // The parent's WM_NOTIFY from the list view: true when it was the list view's request for a text,
    // which it has then been given.
    bool onNotify(NMHDR& header);

private:
    struct ImageListDeleter {
        void operator()(HIMAGELIST list) const noexcept { ::ImageList_Destroy(list); }
    };
    using UniqueImageList = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDeleter>;

    int firstItemRow() const { return m_grid.fixedRows(); }

    const ResultGrid& m_grid;
    TextEncoding m_encoding;
    HWND m_list;
    DpiScale m_scale;
    int m_rowHeight = 15;
    // A list view's rows are as high as its small images: an image list of images one pixel wide and the
    // row height sets it.
    UniqueImageList m_rowImages;
};

} // namespace tambrix::shell::win32
