/*
 * Builds the bar and its popups once with empty captions, then fills and refreshes them from the
 * WindowState passed to show(). Entries on the bar are addressed by their position, popup items by
 * their identifier, so the constructor must append the bar's entries in the order of kMenuBar. An
 * entry is written only when its caption or state differs from what the menu holds, and that
 * result decides whether the bar is redrawn.
 */
#include "shell/win32/Win32Menus.h"

#include "shell/win32/ControlIds.h"
#include "shell/win32/Win32Text.h"

#include <string>

namespace tambrix::shell::win32 {

namespace {

using window::Control;
using window::ControlKind;
using window::DesignOf;

// The bar's entry of `control` as a position, for the entries of the bar itself.
UINT barPosition(Control control) {
    for (std::size_t at = 0; at < window::kMenuBar.size(); ++at) {
        if (window::kMenuBar[at] == control)
            return static_cast<UINT>(at);
    }
    // A control that is not on the bar also yields 0, the first entry's position, so callers pass
    // only controls of kMenuBar.
    return 0;
}

// Sets an entry's caption and state; true when it differs from what the entry showed.
bool setEntry(HMENU menu, UINT item, bool byPosition, const window::ControlState& shown, bool checked) {
    std::wstring caption = ToUtf16(shown.caption);
    const UINT state = (shown.enabled ? MFS_ENABLED : MFS_GRAYED) | (checked ? MFS_CHECKED : MFS_UNCHECKED);

    // Holds 255 characters and the zero; a longer caption reads back cut, so it counts as changed
    // on every call.
    wchar_t before[256] = {};
    MENUITEMINFOW current{};
    current.cbSize = sizeof current;
    current.fMask = MIIM_STRING | MIIM_STATE;
    current.dwTypeData = before;
    current.cch = static_cast<UINT>(std::size(before));
    // An entry that cannot be read counts as different and is set anyway.
    const bool known = ::GetMenuItemInfoW(menu, item, byPosition, &current) != 0;
    // Only the grayed and checked bits are compared: the system may report others, such as the
    // highlight under the pointer, which are no change of ours.
    if (known && caption == before &&
        (current.fState & (MFS_GRAYED | MFS_CHECKED)) == (state & (MFS_GRAYED | MFS_CHECKED)))
        return false;

    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.fState = state;
    info.dwTypeData = caption.data();
    ::SetMenuItemInfoW(menu, item, byPosition, &info);
    return true;
}

} // namespace

MainMenu::MainMenu() : m_bar(::CreateMenu()), m_file(::CreatePopupMenu()), m_option(::CreatePopupMenu()) {
    for (const Control entry : window::kMenuBar) {
        if (DesignOf(entry).kind == ControlKind::MenuCommand) {
            ::AppendMenuW(m_bar, MF_STRING, static_cast<UINT_PTR>(IdOf(entry)), L"");
            continue;
        }
        const HMENU popup = popupOf(entry);
        for (const Control item : window::MenuEntries(entry)) {
            if (DesignOf(item).kind == ControlKind::Separator)
                ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            else
                ::AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(IdOf(item)), L"");
        }
        ::AppendMenuW(m_bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), L"");
    }
}

MainMenu::~MainMenu() {
    if (!m_window)
        ::DestroyMenu(m_bar); // with its menus
}

void MainMenu::attachTo(HWND window) {
    // The window is remembered only when it took the bar; after a failure the destructor still
    // destroys the bar.
    if (::SetMenu(window, m_bar))
        m_window = window;
}

HMENU MainMenu::popupOf(Control menu) const {
    // Every control other than OptionMenu gets the File menu.
    return menu == Control::OptionMenu ? m_option : m_file;
}

void MainMenu::show(const window::WindowState& state) {
    bool barChanged = false;
    for (const window::ControlDesign& design : window::FormDesign()) {
        switch (design.kind) {
        case ControlKind::Menu:
        case ControlKind::MenuCommand:
            // The |= calls setEntry for each entry even after one has changed; a short-circuiting
            // || would leave the later ones stale.
            barChanged |= setEntry(m_bar, barPosition(design.control), true, state[design.control], false);
            break;
        case ControlKind::MenuItem:
            setEntry(popupOf(*design.menu), static_cast<UINT>(IdOf(design.control)), false,
                     state[design.control], state.checked(design.control));
            break;
        default:
            break;
        }
    }
    // A changed bar is not repainted by itself, while a popup is drawn afresh when it opens.
    // Before attachTo() there is no window to draw.
    if (barChanged && m_window)
        ::DrawMenuBar(m_window);
}

} // namespace tambrix::shell::win32
