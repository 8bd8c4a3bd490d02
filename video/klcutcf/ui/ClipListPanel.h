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
#include "ThumbListView.h"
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
class CuContentPanel;

constexpr int kIdDeleteClips = 6009;
constexpr int kIdClipStrip = 6008;
constexpr int kStripScrollBarHeight = res::klcutcfRC::text::MarkOut;
constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 90;

// "Clip%d : [%s] - [%s]" of clip k.
std::string ClipLabel(const CCutDocument& document, int clip);
// The strip's layout record: a row of 120 x 90 thumbnails with labels that
// can be edited in place, several selected at once, dragged with a gap,
// over the owner's background.
LAYOUTINFO ClipStripLayoutInfo();
// Shown when a label edit reaches the editor's limit.
constexpr char kLabelTooLong[] = "Too many characters, 256 characters maximum.";

// The strip: a thumbnail list with one item per clip (the items carry no
// data: the labels and pictures are clip k's). Nothing can be dropped on
// it, and a drag inside it leaves the clips in the video's order.
class CClipListWnd : public CThumbListView {
 public:
  CClipListWnd(wxWindow* parent, CCutDialog& dialog);
  CStripLayout& StripLayout() { return ListLayout(); }
  int Current() const { return m_current; }
  // Plain click, Ctrl+click (toggle) and Shift+click (range from the
  // anchor), pressed and released in place; -1 beside every clip.
  void ClickItem(int k, bool ctrl, bool shift);
  void SelectItem(int k, bool select, bool exclusive);
  void InsertItem(int k);
  void RemoveItem(int k);
  // Every item goes (the clips stay).
  void RemoveAll();

  int Notify(ListEvent event, bool after, long keys) override;
  // Every clip leaves the document, then every item.
  void RemoveAllItems() override;
  int GetItemPicture(int index, void** buffer) override;
  int RequestItemPicture(int index, void* buffer) override;
  int GetItemLabel(int index, std::string& text) override;
  int GetItemTipText(int index, std::string& text) override;
  int FillDragBlock(ThumbBlock& block) override;
  void DrawListBackground(wxDC& dc, int width, int height) override;
  int OnDropList() override { return 0; }
  int AcceptDragEnter() override { return 0; }
  int AcceptDragOver() override { return 0; }
  int AcceptDrop() override { return 0; }
  int AcceptDragScroll() override { return 0; }
  // An edit ended by Enter with some text names the document's clip.
  void OnLabelEditKillFocus() override;
  void OnLabelEditMaxText() override;

 private:
  CuContentPanel& Panel() const;
  void AfterRelease();
  CCutDialog& m_dialog;
  // The picture each item was last given, to notice a clip's new mark-in.
  std::vector<std::pair<void*, int>> m_given;
  int m_current = -1;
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
  // The clip's file is still the one opened; when not, the preview
  // unloads and clip k, if current, is deselected.
  bool SourceStillValid(int k);
  void SetBusy(bool busy);
  // One idle pass: the next item's file is checked; a file changed or gone
  // unloads the preview.
  void CheckNextSource();

 private:
  CCutDialog& m_dialog;
  CClipListWnd* m_strip = nullptr;
  CuScrollBarEx* m_bar = nullptr;
  CuButtonEx* m_delete = nullptr;
  bool m_busy = false;
  int m_idleCheck = -1;
};

}  // namespace klcutcf::ui
