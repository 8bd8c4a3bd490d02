/*
 * Maps toolbar command numbers to an icon name and a short label. All data sits in one constant
 * table ordered by command, which FindToolbarIcon searches by halves and ToolbarIconTable hands
 * out whole. The order is checked at compile time, so a misplaced row stops the build instead of
 * making a lookup fail. Some rows have an empty icon name and offer only their label, so a caller
 * must be ready for that. Icons and labels may repeat between rows; the command alone identifies a
 * row.
 */
#include "mainframe/ToolbarIcons.h"

#include <algorithm>
#include <iterator>

namespace {

// One-colour ("-symbolic") icons throughout: they stay sharp at both button
// sizes, read well on a light bar and differ clearly from their greyed
// disabled pictures, where the theme's full-colour pictures are pale.
constexpr ToolbarIconRow kRows[] = {
    {10001, "folder-new-symbolic", "New"},
    {10002, "go-jump-symbolic", "GoTo"},
    {10003, "go-up-symbolic", "Up"},
    {10004, "media-playback-start-symbolic", "Show"},
    {10005, "camera-photo-symbolic", "Cam"},
    {10008, "scanner-symbolic", "Scan"},
    {10015, "document-properties-symbolic", "Prop"},
    {10016, "emblem-system-symbolic", "Tbar"},
    {10017, "preferences-system-symbolic", "Pref"},
    {10018, "dialog-information-symbolic", "Info"},
    {10061, "edit-clear-all-symbolic", "Clr"},
    {10080, "media-flash-symbolic", "Card"},
    {10081, "drive-removable-media-symbolic", "ToCd"},
    {10093, "applications-utilities-symbolic", "Task"},
    {10094, "", "RAW"},
    {10104, "insert-image-symbolic", "CpPc"},
    {10106, "edit-delete-symbolic", "Del"},
    {10107, "insert-text-symbolic", "Ren"},
    {10108, "edit-select-all-symbolic", "All"},
    {10109, "edit-select-symbolic", "Inv"},
    {10110, "edit-find-symbolic", "Find"},
    {10112, "accessories-text-editor-symbolic", "Desc"},
    {10201, "document-open-symbolic", "Open"},
    {10202, "system-file-manager-symbolic", "Fold"},
    {10230, "view-grid-symbolic", "View"},
    {10231, "view-refresh-symbolic", "Ref"},
    {10234, "view-app-grid-symbolic", "Frm"},
    {10235, "sidebar-show-symbolic", "Bars"},
    {10260, "view-fullscreen-symbolic", "Full"},
    {10261, "x-office-calendar-symbolic", "Cal"},
    {10301, "bookmark-new-symbolic", "Fav"},
    {10401, "object-rotate-left-symbolic", "RotL"},
    {10402, "object-rotate-right-symbolic", "RotR"},
    {10403, "", "180"},
    {10414, "system-run-symbolic", "With"},
    {10415, "view-restore-symbolic", "Size"},
    {10416, "preferences-color-symbolic", "Adj"},
    {10417, "edit-clear-symbolic", "Cln"},
    {10418, "document-save-symbolic", "Frms"},
    {10419, "format-text-bold-symbolic", "Stmp"},
    {10432, "object-flip-vertical-symbolic", "Flip"},
    {10433, "object-flip-horizontal-symbolic", "Mirr"},
    {10434, "window-new-symbolic", "Ext"},
    {10435, "applications-graphics-symbolic", "Edit"},
    {10439, "go-previous-symbolic", "Back"},
    {10440, "go-next-symbolic", "Fwd"},
    {10441, "document-print-preview-symbolic", "Prev"},
    {10442, "starred-symbolic", "Auto"},
    {10443, "", "Lens"},
    {10501, "view-paged-symbolic", "Tray"},
    {10502, "edit-find-replace-symbolic", "BRen"},
    {10503, "preferences-desktop-wallpaper-symbolic", "Wall"},
    {10504, "appointment-new-symbolic", "Cal"},
    {10508, "view-reveal-symbolic", "Red"},
    {10512, "media-optical-symbolic", "Disc"},
    {10513, "drive-optical-symbolic", "PC"},
    {10521, "video-display-symbolic", "Vid"},
    {10610, "folder-download-symbolic", "Web"},
    {10611, "web-browser-symbolic", "Alb"},
    {10612, "emblem-shared-symbolic", "Alb2"},
    {10630, "list-add-symbolic", "Add"},
    {10631, "emblem-photos-symbolic", "Albm"},
    {10632, "software-update-available-symbolic", "Upd"},
    {10721, "camera-video-symbolic", "Cap"},
    {10722, "applets-screenshooter-symbolic", "Stil"},
    {10725, "applications-multimedia-symbolic", "Trim"},
    {10728, "emblem-videos-symbolic", "Trms"},
    {10801, "system-file-manager-symbolic", "Brws"},
    {10802, "document-open-symbolic", "Open"},
    {10803, "document-save-as-symbolic", "Save"},
    {10810, "mail-send-symbolic", "Mail"},
    {10811, "document-properties-symbolic", "Prop"},
    {10813, "dialog-information-symbolic", "Info"},
    {10902, "insert-image-symbolic", "CpPc"},
    {10903, "edit-delete-symbolic", "Del"},
    {10904, "insert-text-symbolic", "Ren"},
    {11001, "media-playback-start-symbolic", "Show"},
    {11002, "go-first-symbolic", "Frst"},
    {11003, "go-previous-symbolic", "Prev"},
    {11004, "go-next-symbolic", "Next"},
    {11005, "go-last-symbolic", "Last"},
    {11006, "go-up-symbolic", "PgUp"},
    {11007, "go-down-symbolic", "PgDn"},
    {11008, "zoom-in-symbolic", "In"},
    {11009, "zoom-out-symbolic", "Out"},
    {11010, "zoom-fit-best-symbolic", "Fit"},
    {11011, "zoom-original-symbolic", "1:1"},
    {11012, "view-fullscreen-symbolic", "Full"},
    {11101, "object-rotate-left-symbolic", "RotL"},
    {11102, "object-rotate-right-symbolic", "RotR"},
    {11103, "", "180"},
    {11105, "view-restore-symbolic", "Size"},
    {11106, "preferences-color-symbolic", "Adj"},
    {11107, "edit-clear-symbolic", "Cln"},
    {11108, "preferences-desktop-wallpaper-symbolic", "Wall"},
    {11112, "window-new-symbolic", "Ext"},
    {11114, "starred-symbolic", "Auto"},
    {11115, "", "Lens"},
    {11302, "", "RAW"},
    {15205, "document-print-symbolic", "Prnt"},
    {15206, "view-sort-ascending-symbolic", "Sort"},
    {15207, "view-list-symbolic", "Show"},
    {15208, "insert-object-symbolic", "Stmp"},
    {15225, "document-print-symbolic", "Prnt"},
    {57634, "edit-copy-symbolic", "Copy"},
    {57635, "edit-cut-symbolic", "Cut"},
    {57637, "edit-paste-symbolic", "Pst"},
    {57643, "edit-undo-symbolic", "Undo"},
    {57664, "help-about-symbolic", "Abt"},
    {57665, "application-exit-symbolic", "Exit"},
    {57666, "help-contents-symbolic", "Help"},
    {57669, "dialog-question-symbolic", "?"},
};

// Compares each row with the one before it. The test is >=, so equal neighbours fail as well as
// falling ones: a second row for 10003 right after the first would return false. It is constexpr
// so that the assertion below can run it during the build, with no cost at run time.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i - 1].command >= kRows[i].command) return false;
  }
  return true;
}
// The binary search in FindToolbarIcon depends on this. With a row out of order it could walk past
// an existing command and report it as missing, so a new row goes in at its number's place, not at
// the end.
static_assert(Sorted(), "rows stay in command order, one per command");

}  // namespace

// The span points at the constant table itself, so it stays valid for the whole run and nothing is
// copied. Its rows come in command order, which is not the order of buttons on a bar.
std::span<const ToolbarIconRow> ToolbarIconTable() { return kRows; }

// Returns a copy of the row, or nullopt for a command without one. A found row may still have an
// empty icon name, as 10094 does, so a result alone does not promise a picture.
std::optional<ToolbarIconRow> FindToolbarIcon(UINT command) {
  const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), command,
                                   [](const ToolbarIconRow& r, UINT id) { return r.command < id; });
  // lower_bound stops at the first row whose command is not smaller, which need not be the one
  // asked for: 10006 has no row and lands on 10008, so the number is compared again. A command
  // above the last row, such as 57670, gives the end, which must be ruled out before it is
  // dereferenced.
  if (it == std::end(kRows) || it->command != command) return std::nullopt;
  return *it;
}
