#pragma once
// The menus of a menu bar tell their window that they open before the
// toolkit sizes them.
//
// The toolkit sizes and places a menu first and sends wxEVT_MENU_OPEN only
// once it is on the screen. Items a handler adds then (favourites, recent
// folders and shows, the editors of the chosen picture) sit behind scroll
// arrows in a menu sized for what it held before. A menu of a bar given to
// TellOpeningBeforeSizing sends wxEVT_MENU_OPEN to its window as the toolkit
// starts to show it, before the sizing; the toolkit's own event for the same
// opening follows and is recognised by IsOpeningTold, so that a window hears
// of each opening once.

class wxMenu;
class wxMenuBar;

namespace platform::ui {

// Every menu of `bar` and their submenus; a menu already set up is left.
void TellOpeningBeforeSizing(wxMenuBar* bar);

// Whether the open event of this opening of `menu` was sent already.
bool IsOpeningTold(const wxMenu* menu);

}  // namespace platform::ui
