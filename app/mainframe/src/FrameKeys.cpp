/*
 * Decides what the frame does with a pressed key, and finds the picture for a menu item.
 * DecideFrameKey carries out nothing itself: from the key and a snapshot of the frame's state it
 * returns an action, a command id and a flag, on which the caller has to act. An empty decision
 * means that no case here claimed the key. The second half is independent of this: fixed tables
 * tie command ids to cells in four image strips, and FindMenuImage searches them.
 */
#include "mainframe/FrameKeys.h"

#include "platform/TextCodec.h"

namespace {

FrameKeyDecision Post(UINT cmd) { return {FrameKeyDecision::PostCommand, cmd, false}; }

// Ctrl+Y and Ctrl+Z share the one kUndo command, and undoState tells which of them may post it.
// With undoState 2, Ctrl+Z (wanted 2) posts kUndo and Ctrl+Y (wanted 1) beeps; a state other than
// 1 or 2 beeps for both.
FrameKeyDecision UndoOrBeep(int undoState, int wanted, bool answered) {
  if (undoState == wanted) return {FrameKeyDecision::PostCommand, frame_cmd::kUndo, answered};
  return {FrameKeyDecision::Beep, 0, answered};
}

}  // namespace

// The frame's state is tested before the key: viewer mode, then an open popup, then label editing.
// An earlier test hides the later ones, so in viewer mode an open popup is not looked at.
FrameKeyDecision DecideFrameKey(UINT key, const FrameKeyContext& c) {
  if (c.viewerMode) {
    if (c.ctrl && key == 'Y') return UndoOrBeep(c.undoState, 1, true);
    if (c.ctrl && key == 'Z') return UndoOrBeep(c.undoState, 2, true);
    return {};
  }
  if (c.datePopupOpen || c.popupListOpen) return {FrameKeyDecision::ForwardToPopup, 0, true};
  // Keeps Delete, Backspace and Ctrl+C from reaching the switch below, where they would act on
  // files or folders and not on the label's text.
  if (c.labelEditing) return {FrameKeyDecision::NoTranslation, 0, true};
  switch (key) {
    case VK_BACK:
      // While a text field has the focus, Backspace has to erase a character there, not leave the
      // folder.
      if (!c.focusInDescEdit && !c.focusInPathCombo) return Post(frame_cmd::kUpOneLevel);
      return {};
    case VK_DELETE:
      // The file list acts on its own Delete and F2; a command posted as well
      // would delete (or rename) a second time once the first is done.
      if (c.focusInPathCombo || c.focusInDescEdit || c.focusInItemList) return {};
      if (c.targetIsOrderPane) return {FrameKeyDecision::DispatchToOrderPane, 0, true};
      return Post(frame_cmd::kDelete);
    case 'C':
    case 'X':
    case 'V':
      // The file list copies, cuts and pastes by its own keys too: a command
      // posted as well would paste a second time once the first is done.
      if (!c.ctrl || c.focusInItemList) return {};
      return Post(key == 'C' ? frame_cmd::kCopy : key == 'X' ? frame_cmd::kCut : frame_cmd::kPaste);
    case 'Y':
      return c.ctrl ? UndoOrBeep(c.undoState, 1, false) : FrameKeyDecision{};
    case 'Z':
      return c.ctrl ? UndoOrBeep(c.undoState, 2, false) : FrameKeyDecision{};
    case VK_F2:
      if (c.focusInItemList) return {};
      return Post(frame_cmd::kRename);
    case 'M':
      if (!(c.ctrl && c.shift && c.oemFileKnown)) break;
      if (c.mediaLayout) return {FrameKeyDecision::ShowMediaMenu, 0, true};
      if (platform::EqualsNoCaseAscii(c.digitalMediaMode, "TRUE")) {
        return {FrameKeyDecision::EnterMediaLayout, frame_cmd::kMediaLayout, false};
      }
      return {};
    case 'P':
    case 'U':
      // No modifier is tested: in the media layout P and U are swallowed with or without Ctrl.
      if (c.mediaLayout) return {FrameKeyDecision::Swallow, 0, true};
      break;
    default:
      break;
  }
  return {};
}

namespace {

// Ids can share a cell, as 10050 and 15205 do with {0, 5}, so a cell does not lead back to one id.
constexpr TOOLIMAGEPOS kBrowser[] = {
    {10001, 0, 0}, {10002, 0, 1}, {10003, 0, 2}, {10008, 0, 3}, {10005, 0, 4}, {10050, 0, 5},
    {15205, 0, 5}, {10092, 0, 6}, {10014, 0, 7}, {10071, 0, 7}, {10015, 0, 8}, {10070, 0, 8},
    {10114, 0, 8}, {57665, 0, 9}, {57643, 1, 0}, {57635, 1, 1}, {57634, 1, 2}, {10104, 1, 3},
    {57637, 1, 4}, {10106, 1, 5}, {10396, 1, 5}, {10107, 1, 6}, {10397, 1, 6}, {10394, 1, 6},
    {10108, 1, 7}, {10109, 1, 8}, {10110, 1, 9}, {10201, 2, 0}, {10072, 2, 0}, {10260, 7, 4},
    {10261, 7, 5}, {10202, 2, 1}, {10204, 2, 2}, {15206, 2, 2}, {10230, 2, 3}, {10234, 2, 4},
    {10231, 2, 5}, {10392, 2, 5}, {1026, 2, 5},   {10235, 2, 6}, {10301, 2, 7}, {11604, 2, 7},
    {10414, 2, 8}, {11104, 2, 8}, {10435, 2, 9}, {10415, 3, 0}, {10416, 3, 1}, {10442, 7, 6},
    {10418, 3, 2}, {10501, 3, 3}, {10502, 3, 4}, {10611, 3, 5}, {10612, 3, 6}, {10503, 3, 7},
    {10016, 3, 8}, {10017, 3, 9}, {10815, 3, 9}, {57666, 4, 0}, {10093, 8, 3}, {57664, 4, 1},
    {57669, 4, 2}, {10402, 4, 3}, {10401, 4, 4}, {10403, 4, 5}, {10417, 4, 6}, {10004, 4, 7},
    {10610, 4, 8}, {10439, 4, 9}, {10440, 5, 0}, {10441, 5, 1}, {10112, 5, 2}, {10434, 5, 3},
    {10432, 5, 4}, {11110, 5, 4}, {10433, 5, 5}, {11111, 5, 5}, {10419, 5, 6}, {10061, 5, 7},
    {10504, 5, 8}, {10508, 5, 9}, {11113, 5, 9}, {10721, 6, 0}, {10722, 6, 1}, {10725, 6, 2},
    {10728, 7, 9}, {10018, 6, 3}, {10602, 6, 4}, {10601, 6, 5}, {10605, 6, 6}, {10604, 6, 7},
    {10080, 6, 8}, {10081, 6, 9}, {10513, 7, 0}, {10512, 7, 1}, {15207, 7, 2}, {15208, 7, 3},
    {10443, 7, 7}, {10521, 7, 8}, {10630, 8, 0}, {10631, 8, 1}, {10632, 8, 2}, {10094, 8, 4},
};
constexpr TOOLIMAGEPOS kViewer[] = {
    {10802, 0, 0}, {10803, 0, 1}, {11003, 0, 2}, {11004, 0, 3}, {11002, 0, 4}, {11005, 0, 5},
    {10810, 0, 6}, {10805, 0, 7}, {15225, 0, 7}, {10811, 0, 8}, {10801, 0, 9}, {57665, 1, 0},
    {57643, 1, 1}, {57634, 1, 2}, {10902, 1, 3}, {10903, 1, 4}, {10904, 1, 5}, {10017, 1, 6},
    {11001, 1, 7}, {11006, 1, 8}, {11007, 1, 9}, {11008, 2, 0}, {11009, 2, 1}, {11010, 2, 2},
    {11011, 2, 3}, {11012, 2, 4}, {10435, 2, 5}, {11105, 2, 6}, {11108, 2, 7}, {11106, 2, 8},
    {57669, 2, 9}, {57664, 3, 0}, {11101, 3, 1}, {11102, 3, 2}, {11103, 3, 3}, {11107, 3, 4},
    {11112, 3, 5}, {10813, 3, 6}, {11114, 3, 7}, {11115, 3, 8}, {57666, 3, 9}, {11302, 4, 0},
};
constexpr TOOLIMAGEPOS kPreview[] = {{11406, 0, 0}, {11407, 0, 1}, {11408, 0, 2}, {1012, 0, 3}};
constexpr TOOLIMAGEPOS kOrderPane[] = {
    {1004, 0, 0}, {1005, 0, 1}, {1006, 0, 2}, {1017, 0, 3}, {1008, 0, 4}, {1009, 0, 5},
    {1010, 0, 6}, {1011, 0, 8}, {1060, 0, 7}, {1042, 0, 9}, {1043, 1, 0}, {1018, 1, 1},
    {1027, 1, 2}, {1007, 1, 3}, {1023, 1, 4}, {1044, 1, 5}, {1045, 1, 6}, {1061, 1, 7},
    {1048, 1, 8}, {1019, 1, 9}, {1020, 2, 0}, {1022, 2, 1}, {1012, 2, 2}, {1013, 2, 3},
};
// Stops the build when an entry is lost or doubled by accident; whoever changes a table's length
// changes its count here too.
static_assert(std::size(kBrowser) == 102 && std::size(kViewer) == 42 &&
              std::size(kPreview) == 4 && std::size(kOrderPane) == 24);

}  // namespace

std::span<const TOOLIMAGEPOS> MenuImageTable(UINT strip) {
  switch (strip) {
    case kBrowserImageStrip: return kBrowser;
    case kViewerImageStrip: return kViewer;
    case kPreviewImageStrip: return kPreview;
    case kOrderPaneImageStrip: return kOrderPane;
    default: return {};
  }
}

// The break ends the search in one strip only, so a later strip overrides an earlier one. Id 1012
// is in kPreview at {0, 3} and in kOrderPane at {2, 2}; the answer is the order pane strip, row 2,
// column 2. An id in no table gives an empty optional.
std::optional<MenuImageCell> FindMenuImage(UINT id) {
  std::optional<MenuImageCell> found;
  for (UINT strip : {kBrowserImageStrip, kViewerImageStrip, kPreviewImageStrip, kOrderPaneImageStrip}) {
    for (const TOOLIMAGEPOS& p : MenuImageTable(strip)) {
      if (p.nID == id) {
        found = MenuImageCell{strip, p.row, p.col};
        break;
      }
    }
  }
  return found;
}
