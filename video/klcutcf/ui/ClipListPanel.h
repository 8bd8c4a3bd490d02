#pragma once
// The bottom panel of the trim dialog: one thumbnail per clip in a
// horizontal strip, labelled with the clip's number and its mark-in and
// mark-out, and the delete button. Item k always stands for clip k of the
// trim document.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "StripLayout.h"
#include "res/klcutcfRC.h"

namespace klcutcf::ui {
class CuButtonEx;
class CuScrollBarEx;
}

namespace klcutcf {
class CCutDocument;
}

namespace klcutcf::ui {

class CCutDialog;

constexpr int kIdDeleteClips = 6009;
constexpr int kIdClipStrip = 6008;
constexpr int kStripScrollBarHeight = res::klcutcfRC::text::MarkOut;
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 90;

// The strip's clipboard format: little-endian 32-bit words, "KCLB", the
// process id, the strip's number in the process, the count and the
// clips' indexes. Windows are named by number, never by address.
constexpr char kClipBlockFormat[] = "application/x-vmb-trim-clips";
constexpr uint32_t kClipBlockMagic = 0x424C434B;  // "KCLB"

// "Clip%d : [%s] - [%s]" of clip k.
std::string ClipLabel(const CCutDocument& document, int clip);
// The strip's layout record: a row of 120 x 90 thumbnails with labels,
// several selected at once, dragged with a gap, over the owner's background.
LAYOUTINFO ClipStripLayoutInfo();

// The strip: a window over a row layout that draws itself, one item per
// clip (the items carry no data: the labels and pictures are clip k's).
class CClipListWnd : public wxWindow {
 public:
  CClipListWnd(wxWindow* parent, CCutDialog& dialog);
  ~CClipListWnd() override;
  CStripLayout& StripLayout() { return *m_layout; }
  int GetItemCount() const;
  bool IsSelected(int k) const;
  int GetSelectedCount() const;
  int GetFirstSelected() const;
  int Current() const { return m_current; }
  // Plain click, Ctrl+click (toggle) and Shift+click (range from the
  // anchor), pressed and released in place.
  void ClickItem(int k, bool ctrl, bool shift);
  void SelectItem(int k, bool select, bool exclusive);
  void InsertItem(int k);
  void RemoveItem(int k);
  void RemoveAll();
  int HitTest(const wxPoint& clientPoint) const;
  void UpdateExtent();
  void EnsureVisible(int k);
  // Puts clip k first in view (as far as the clips after it fill the row).
  void ScrollToItem(int k);
  // Clips wholly in view, and the first one.
  int VisibleCount() const;
  int FirstVisible() const;
  bool IsDragging() const { return m_dragging; }
  // Ctrl+C: the selected clips on the clipboard in the strip's own format
  // (kClipBlockFormat); false, and the clipboard left alone, when none is
  // selected or the clipboard cannot be opened.
  bool CopySelection();

 private:
  static int Callback(int code, INT_PTR first, INT_PTR second, void* data);
  void PaintBackground(wxDC& dc, int width, int height);
  void ApplyViewport();
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void Press(int k, bool ctrl, bool shift);
  void Release(int k);
  void AfterRelease();
  void AutoScrollTick();
  void EndDrag();
  CCutDialog& m_dialog;
  std::unique_ptr<CStripLayout> m_layout;
  // The picture each item was last given, to notice a clip's new mark-in.
  std::vector<std::pair<void*, int>> m_given;
  wxTimer m_autoScroll;
  wxPoint m_downAt;
  int m_anchor = -1;
  int m_current = -1;
  int m_tipItem = -1;
  bool m_buttonDown = false;
  bool m_reselect = false;
  bool m_dragging = false;
  int m_scrollWay = 0;
  uint32_t m_serial = 0;
};

class CuContentPanel : public wxPanel {
 public:
  CuContentPanel(CCutDialog& dialog, const wxRect& rect);
  CClipListWnd* Strip() const { return m_strip; }
  CuScrollBarEx* ScrollBar() const { return m_bar; }
  // The bar follows the strip's clips and the first one in view.
  void SyncScrollBar();
  CuButtonEx* DeleteButton() const { return m_delete; }
  // The delete button or the Delete key: the selected clips go.
  void DeleteSelected();
  // A clip was picked alone: the preview moves to its mark-in.
  void OnItemPicked(int k);
  void UpdateDeleteButton();
  void SetBusy(bool busy);
  // One idle pass: the next item's file is checked; a file changed or gone
  // unloads the preview.
  void CheckNextSource();

 private:
  bool SourceStillValid(int k);
  CCutDialog& m_dialog;
  CClipListWnd* m_strip = nullptr;
  CuScrollBarEx* m_bar = nullptr;
  CuButtonEx* m_delete = nullptr;
  bool m_busy = false;
  int m_idleCheck = -1;
};

}  // namespace klcutcf::ui
