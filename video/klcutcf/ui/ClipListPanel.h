#pragma once
// The bottom panel of the trim dialog: one thumbnail per clip in a
// horizontal strip, labelled with the clip's number and its mark-in and
// mark-out, and the delete button. Item k always stands for clip k of the
// trim document.
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

class wxButton;

namespace klcutcf::ui {
class CuScrollBarEx;
}

namespace klcutcf {
class CCutDocument;
}

namespace klcutcf::ui {

class CCutDialog;

constexpr int kIdDeleteClips = 6009;
constexpr int kIdClipStrip = 5979;
constexpr int kStripScrollBarHeight = 14;
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 90;

// "Clip%d : [%s] - [%s]" of clip k.
std::string ClipLabel(const CCutDocument& document, int clip);

class CClipListWnd : public wxScrolledCanvas {
 public:
  CClipListWnd(wxWindow* parent, CCutDialog& dialog);
  int GetItemCount() const { return static_cast<int>(m_selected.size()); }
  bool IsSelected(int k) const { return k >= 0 && k < GetItemCount() && m_selected[k]; }
  int GetSelectedCount() const;
  int GetFirstSelected() const;
  int Current() const { return m_current; }
  // Plain click, Ctrl+click (toggle) and Shift+click (range from the anchor).
  void ClickItem(int k, bool ctrl, bool shift);
  void SelectItem(int k, bool select, bool exclusive);
  void InsertItem(int k);
  void RemoveItem(int k);
  void RemoveAll();
  int HitTest(const wxPoint& clientPoint) const;
  wxRect ItemRect(int k) const;  // in strip (unscrolled) coordinates
  void UpdateExtent();
  void EnsureVisible(int k);
  // Clips wholly in view, and the first one.
  int VisibleCount() const;
  int FirstVisible() const;

 private:
  void OnDraw(wxDC& dc) override;
  void OnLeftDown(wxMouseEvent& event);
  // The picture of item k, converted once per document picture.
  const wxBitmap& Thumbnail(int k);
  struct ThumbCache {
    void* handle = nullptr;
    int frame = -1;
    wxBitmap bitmap;
  };
  CCutDialog& m_dialog;
  std::vector<bool> m_selected;
  std::vector<ThumbCache> m_thumbs;
  int m_anchor = -1;
  int m_current = -1;
  int m_tipItem = -1;
};

class CuContentPanel : public wxPanel {
 public:
  CuContentPanel(CCutDialog& dialog, const wxRect& rect);
  CClipListWnd* Strip() const { return m_strip; }
  CuScrollBarEx* ScrollBar() const { return m_bar; }
  // The bar follows the strip's clips and the first one in view.
  void SyncScrollBar();
  wxButton* DeleteButton() const { return m_delete; }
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
  wxButton* m_delete = nullptr;
  bool m_busy = false;
  int m_idleCheck = -1;
};

}  // namespace klcutcf::ui
