/*
 * Shows the document's clips as a thumbnail strip and carries the user's picks and deletions back
 * to the document and the preview. Item k stands for clip k: deletions go to the document's marks,
 * whose callbacks through the dialog remove the matching items, so the strip and its indexes
 * follow the document. Mouse events pass through Notify, and a release that leaves one clip
 * selected moves the preview to its mark-in. The panel also checks on idle passes that the source
 * file is still usable and unloads the preview when it is not.
 */
#include "ClipListPanel.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "platform/MessageBoxCodes.h"
#include "platform/ui/MessageBox.h"

#include "ButtonEx.h"
#include "CutDialog.h"
#include "PreviewWnd.h"
#include "ScrollBarEx.h"
#include "Skin.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/TimeCode.h"

namespace klcutcf::ui {


// The clip index counts from 0 and the label from 1, so clip 0 reads "Clip1". Text beyond 127
// characters is cut.
std::string ClipLabel(const CCutDocument& document, int clip) {
  char text[128];
  std::snprintf(text, sizeof text, "Clip%d : [%s] - [%s]", clip + 1,
                FormatTimeCode(document.GetMarkIn(clip), document.TimeBase(), false).c_str(),
                FormatTimeCode(document.GetMarkOut(clip), document.TimeBase(), false).c_str());
  return text;
}

// ---------------------------------------------------------------- strip

namespace {
// Pieces of the strip's background, left, middle (repeated) and right.
constexpr unsigned kStripBackLeft = 13103;
constexpr unsigned kStripBackMiddle = 13104;
constexpr unsigned kStripBackRight = 13105;
constexpr int kStripBackEnd = 32;
constexpr int kStripBackHeight = 160;
// The delete button's face strip and mask, and its size.
constexpr unsigned kDeleteFace = 11205;
constexpr unsigned kDeleteFaceMask = 11206;
constexpr int kDeleteSize = 36;
}  // namespace

LAYOUTINFO ClipStripLayoutInfo() {
  // Fields not set below stay zero.
  LAYOUTINFO info{};
  info.dwFlags = LI_SHOW_NAME | LI_EDIT_LABEL | LI_HORIZONTAL | LI_ACCEPT_DRAGDROP | LI_MULTIPLE_SELECTION | LI_CHANGE_ORDER |
                 LI_HIDE_SCROLL_THUMB_ONLY | LI_USER_DRAW_BACKGROUND | LI_TRANSPARENT_NORMAL_TEXT;
  info.nTopMargin = 6;
  info.nBottomMargin = 2;
  info.nLeftMargin = 6;
  info.nRightMargin = 6;
  info.nHSpace = 6;
  info.nVSpace = 6;
  info.nOrderIDHeight = 10;
  info.nLabelHeight = 10;
  info.nThumbWidth = kThumbWidth;
  info.nThumbHeight = kThumbHeight;
  info.nRows = 1;
  info.nColumns = 0;
  info.nScrollBarSize = kStripScrollBarHeight;
  info.crOrderIDBack = 0xFFFFFF;
  info.crText = 0xFFFFFF;
  info.crSelText = 0xFFFFFF;
  info.crHighLight = 0x00FF00;
  info.crSelected = 0xFF0000;
  info.dwReserved19 = 0x808080;
  info.crActivated = 0xFF0000;
  info.crGap = 0x00FFFF;
  // The copy is bounded by the record's fixed array and ends with a null character even when the
  // name is cut.
  std::snprintf(info.szFaceName, sizeof info.szFaceName, "%s", TrimText(1).c_str());
  info.dwSkinFlags = 1;
  info.crBack = 255;
  info.dwReserved33 = 9;
  info.dwReserved43[0] = 1;
  return info;
}

CClipListWnd::CClipListWnd(wxWindow* parent, CCutDialog& dialog) : m_dialog(dialog) {
  CreateList(wxRect(), parent, kIdClipStrip, ClipStripLayoutInfo());
  SetBackgroundColour(wxColour(40, 40, 48));
  // The panel gives the strip the focus when it shows it, and nothing takes
  // the layout's focus back: selected clips keep their frame.
  ListLayout().OnSetFocus(1);
  AttachToolTip(&dialog.Tips());
  Show();
}

// The cast relies on the strip being a direct child of a CuContentPanel, as that panel's
// constructor makes it.
CuContentPanel& CClipListWnd::Panel() const { return *static_cast<CuContentPanel*>(GetParent()); }

int CClipListWnd::GetItemPicture(int k, void** out) {
  CCutDocument& doc = m_dialog.Document();
  if (k < 0 || k >= doc.Marks().GetClipCount()) return 0;
  void* buffer = doc.GetClipThumbnail(k, doc.GetMarkIn(k), kThumbWidth, kThumbHeight);
  // The list is sized here, on demand, so it can lag behind the item count. A null buffer with
  // mark-in -1 stands for nothing given yet.
  if (m_given.size() != static_cast<size_t>(GetItemCount())) m_given.resize(GetItemCount(), {nullptr, -1});
  // The document refills a clip's picture when its mark-in moves: the
  // converted copy of the old one goes.
  auto& given = m_given[k];
  // The pointer alone is not enough, since the same buffer can be refilled. If the mark-in moves
  // from 100 to 250 and the buffer stays, the pointers match but the positions differ, and the
  // converted copy is dropped.
  if (given.first != buffer || given.second != doc.GetMarkIn(k)) {
    ListLayout().ForgetPicture(given.first);
    ListLayout().ForgetPicture(buffer);
    given = {buffer, doc.GetMarkIn(k)};
  }
  *out = buffer;
  return 1;
}

// The untyped argument is taken as the address of a pointer, which is filled in as for
// GetItemPicture.
int CClipListWnd::RequestItemPicture(int k, void* buffer) { return GetItemPicture(k, static_cast<void**>(buffer)); }

int CClipListWnd::GetItemLabel(int k, std::string& text) {
  CCutDocument& doc = m_dialog.Document();
  if (k < 0 || k >= doc.Marks().GetClipCount()) return 0;
  text = ClipLabel(doc, k);
  return 1;
}

int CClipListWnd::GetItemTipText(int k, std::string& text) { return GetItemLabel(k, text); }

int CClipListWnd::FillDragBlock(ThumbBlock& block) {
  // The window writes the strip and its selected clips into the block.
  CThumbListView::FillDragBlock(block);
  return 0;
}

void CClipListWnd::DrawListBackground(wxDC& dc, int width, int height) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  // For a width of 400 the left piece covers 0 to 31, the middle is 336 wide from 32, and the
  // right starts at 368. At a width of 60 the middle would be -4 wide and is skipped. Below 160
  // pixels the plain colour remains.
  const int h = std::min(height, kStripBackHeight);
  const struct {
    unsigned id;
    wxRect rect;
  } pieces[] = {
      {kStripBackLeft, wxRect(0, 0, kStripBackEnd, h)},
      {kStripBackMiddle, wxRect(kStripBackEnd, 0, width - 2 * kStripBackEnd, h)},
      {kStripBackRight, wxRect(width - kStripBackEnd, 0, kStripBackEnd, h)},
  };
  // The first piece that cannot be tiled ends the loop and leaves the cleared colour for the rest.
  for (const auto& piece : pieces)
    if (piece.rect.width > 0 && !TileSkin(dc, piece.rect, SkinBitmap(piece.id))) break;
}

// Runs twice for an event, before and after it takes effect, as told by the after flag. Returning
// 0 early in the before call keeps the event from the base class; the strip's own reactions to the
// left button come in the after call, once the base class has had its turn.
int CClipListWnd::Notify(ListEvent event, bool after, long keys) {
  switch (event) {
    case ListEvent::RightDown:
      // A right click changes no selection and tells nobody.
      if (!after) return 0;
      break;
    case ListEvent::DeleteRequest:
      // Done in the before call alone, so that one request deletes once.
      if (!after) Panel().DeleteSelected();
      break;
    case ListEvent::Reorder:
      // Clips are cut in the order of the video: a drop leaves them in it,
      // with the dragged clips still selected.
      if (!after) return 0;
      break;
    default: break;
  }
  const int answer = CThumbListView::Notify(event, after, keys);
  if (!after) return answer;
  if (event == ListEvent::LeftDown) {
    // A press on a clip checks the source at once instead of waiting for the idle pass to come
    // round.
    const int k = HitTest(PressPoint());
    if (k >= 0) Panel().SourceStillValid(k);
  } else if (event == ListEvent::DoubleClick) {
    ListLayout().SetActivatedIndex(-1);
  } else if (event == ListEvent::LeftUp) {
    ListLayout().SetActivatedIndex(-1);
    AfterRelease();
  }
  return answer;
}

void CClipListWnd::RemoveAllItems() {
  m_current = -1;
  CCutDocument& doc = m_dialog.Document();
  // Last first; the document tells the strip of each clip it drops.
  for (int k = doc.Marks().GetClipCount() - 1; k >= 0; --k) doc.Marks().DeleteClip(k);
  // Clears whatever items are left together with the record of given pictures, without touching
  // the document again.
  RemoveAll();
  m_dialog.OnMarksChanged();
}

void CClipListWnd::OnLabelEditKillFocus() {
  // A cancelled or empty edit leaves the name as it was, and a longer text is cut to 512 bytes.
  // The name belongs to the document's clip as a whole; the labels in the strip are built from the
  // marks and do not change.
  if (!LabelEditCancelled()) {
    std::string text = LabelEditText();
    if (text.size() > 512) text.resize(512);
    if (!text.empty() && m_dialog.Document().Clip()) m_dialog.Document().Clip()->SetName(text);
  }
  CThumbListView::OnLabelEditKillFocus();
}

void CClipListWnd::OnLabelEditMaxText() { MessageBox(nullptr, kLabelTooLong, nullptr, MB_OK); }

// Deselecting the current clip also forgets it as current. Selecting one does not make it current:
// that happens in AfterRelease, when the user has picked it alone.
void CClipListWnd::SelectItem(int k, bool select, bool exclusive) {
  CThumbListView::SelectItem(k, select, exclusive);
  if (!select && k == m_current) m_current = -1;
}

void CClipListWnd::AfterRelease() {
  Panel().UpdateDeleteButton();
  const int first = GetFirstSelected();
  // One selected clip becomes current and moves the preview, none clears the current clip, and two
  // or more leave both as they were.
  if (GetSelectedCount() <= 1 && first >= 0) {
    m_current = first;
    Panel().OnItemPicked(first);
  } else if (GetSelectedCount() == 0) {
    m_current = -1;
  }
}

// Sends a press and a release through the normal event path, so selection and preview react as to
// a real mouse. A valid item is hit at its centre: edges 6 and 126 give x 66. Otherwise the point
// (1, 1) is used, which lies within the 6-pixel margins.
void CClipListWnd::ClickItem(int k, bool ctrl, bool shift) {
  wxPoint at(1, 1);
  if (k >= 0 && k < GetItemCount()) {
    RECT r;
    ListLayout().GetThumbnailClientRect(k, &r);
    at = wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetControlDown(ctrl);
    e.SetShiftDown(shift);
    e.SetLeftDown(type == wxEVT_LEFT_DOWN);
    e.SetEventObject(this);
    GetEventHandler()->ProcessEvent(e);
  }
}

void CClipListWnd::InsertItem(int k) {
  k = std::clamp(k, 0, GetItemCount());
  vitag_ tag{};
  // The item holds no picture or name of its own; both are asked for when needed, which keeps them
  // true to the clip now at that index.
  tag.dwBufferType = VI_ASK_BUFFER | VI_ASK_NAME;
  if (CThumbListView::InsertItem(k, tag, false) < 0) return;
  // The record may be shorter than the item list, so the place is limited to its end.
  m_given.insert(m_given.begin() + std::min<size_t>(k, m_given.size()), {nullptr, -1});
  // The current clip keeps its identity: with clip 2 current, an insertion at 1 makes it 3.
  if (m_current >= k) ++m_current;
}

void CClipListWnd::RemoveItem(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  RemoveItemAt(k);
  if (static_cast<size_t>(k) < m_given.size()) m_given.erase(m_given.begin() + k);
  // Removing the current clip leaves none current, and removing an earlier one moves the index
  // down: with 3 current, removing 1 gives 2.
  if (m_current == k)
    m_current = -1;
  else if (m_current > k)
    --m_current;
}

void CClipListWnd::RemoveAll() {
  // The qualified call is needed: this class's own RemoveAllItems deletes the clips and calls
  // RemoveAll, so a virtual call would recurse without end.
  CThumbListView::RemoveAllItems();
  m_given.clear();
  m_current = -1;
}

// ---------------------------------------------------------------- panel

CuContentPanel::CuContentPanel(CCutDialog& dialog, const wxRect& rect)
    : wxPanel(&dialog, kIdClipPanel, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_dialog(dialog) {
  SetBackgroundColour(wxColour(32, 32, 40));
  UsePanelSkin(this, {{kBandLeft, BandPlace::kLeft},
                      {kBandRight, BandPlace::kRight},
                      {kBandBottom, BandPlace::kBottom},
                      {kBandBottomLeft, BandPlace::kBottomLeft},
                      {kBandBottomRight, BandPlace::kBottomRight}});
  m_strip = new CClipListWnd(this, dialog);
  // The preview reaches over the top of this panel on the right.
  const int top = kPreviewHeight - kTopRowHeight + 1;
  // The bar stands on the panel's bottom band.
  const wxBitmap bottomBand = SkinBitmap(kBandBottom);
  // Without the band's bitmap its height counts as 0 and the strip takes that space.
  const int band = bottomBand.IsOk() ? bottomBand.GetHeight() : 0;
  const int stripHeight = rect.height - top - kStripScrollBarHeight - band;
  m_strip->SetSize(50, top, rect.width - 50 - 12, stripHeight);
  // Clips are scrolled by whole cells: the bar counts clips.
  m_bar = new CuScrollBarEx(false, wxRect(50, top + stripHeight, rect.width - 50 - 12, kStripScrollBarHeight), this,
                            wxID_ANY);
  m_bar->SetSkin(StripScrollBarSkin());
  m_strip->AttachScrollBar(m_bar);
  // Each kind of scroll is handled alike: the event's position is the index of the clip to bring
  // into view, never below 0.
  for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
    Bind(
        wxEventTypeTag<wxScrollEvent>(type),
        [this](wxScrollEvent& e) { m_strip->ScrollToItem(std::max(0, e.GetPosition())); }, m_bar->GetId());
  SyncScrollBar();
  // Elliptic, centred in the strip's left margin, level with the strip.
  m_delete = new CuButtonEx(this, kIdDeleteClips, TrimText(203), wxPoint((50 - kDeleteSize) / 2, top),
                            wxSize(kDeleteSize, kDeleteSize), true);
  // With no slice size the cells must match the button, so the face has to be at least 36 wide and
  // 4 x 36 = 144 high; otherwise the button keeps its drawn look.
  m_delete->SetFace(ButtonFace{kDeleteFace, 0, kDeleteFaceMask});
  m_dialog.SetTip(m_delete, TrimText(201));
  m_delete->Disable();
  m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
  // One item is checked per idle pass to keep each pass short, and Skip lets other idle handling
  // go on.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    if (IsShownOnScreen()) CheckNextSource();
    e.Skip();
  });
}

// The test concerns the document's one source and gives the same answer for each k; the index only
// decides which item loses its selection.
bool CuContentPanel::SourceStillValid(int k) {
  CCutDocument& doc = m_dialog.Document();
  if (!doc.Clip() || !doc.Clip()->IsSourceInvalid(1)) return true;
  // The file changed or went away under the dialog.
  if (CuPreviewWnd* preview = m_dialog.Preview(); preview && preview->PlayState() >= 0) {
    preview->Stop(false);
    preview->Unload();
    preview->EnableControls(false);
    preview->Surface()->Refresh();
  }
  if (k == m_strip->Current()) m_strip->SelectItem(k, false, false);
  UpdateDeleteButton();
  return false;
}

void CuContentPanel::CheckNextSource() {
  const int count = m_strip->GetItemCount();
  // Goes round the items: with three, -1 becomes 0, then 1, 2 and 0 again. The remainder keeps the
  // index valid after items were removed, and an empty strip resets it.
  m_idleCheck = count > 0 ? (m_idleCheck + 1) % count : -1;
  if (m_idleCheck >= 0) SourceStillValid(m_idleCheck);
}

void CuContentPanel::DeleteSelected() {
  // The Delete key comes here too, without going through the button, so the button's state also
  // bars it while the panel is busy or nothing is selected.
  if (!m_delete->IsEnabled()) return;
  CCutDocument& doc = m_dialog.Document();
  // Last first, so that the indexes still to go stay valid; the document
  // tells the strip of each clip it drops.
  for (int k = m_strip->GetItemCount() - 1; k >= 0; --k)
    if (m_strip->IsSelected(k)) doc.Marks().DeleteClip(k);
  m_dialog.OnMarksChanged();
  UpdateDeleteButton();
}

void CuContentPanel::OnItemPicked(int k) {
  CCutDocument& doc = m_dialog.Document();
  CuPreviewWnd* preview = m_dialog.Preview();
  if (!preview || k < 0 || k >= doc.Marks().GetClipCount()) return;
  // Checked before the preview is moved, since a failed check has just unloaded it.
  if (!SourceStillValid(k)) return;
  if (preview->PlayState() == 1 || preview->PlayState() == 2) preview->Stop(false);
  preview->SetPosition(doc.GetMarkIn(k));
}

void CuContentPanel::SyncScrollBar() {
  if (m_strip) m_strip->UpdateScrollBars();
}

void CuContentPanel::UpdateDeleteButton() { m_delete->Enable(!m_busy && m_strip->GetSelectedCount() > 0); }

void CuContentPanel::SetBusy(bool busy) {
  // The flag is kept because selection changes also call UpdateDeleteButton, which would otherwise
  // enable the button again in the middle of clip play.
  m_busy = busy;
  UpdateDeleteButton();
}

}  // namespace klcutcf::ui
