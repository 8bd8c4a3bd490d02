#include "ClipListPanel.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/dcclient.h>

#include "Bufwrap/CBuf.h"
#include "CutDialog.h"
#include "PreviewWnd.h"
#include "ScrollBarEx.h"
#include "Skin.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/TimeCode.h"
#include "platform/ui/Dib.h"
#include "platform/ui/DibImage.h"

namespace klcutcf::ui {

namespace {
constexpr int kMargin = 4;
constexpr int kSpacing = 6;
constexpr int kLabelHeight = 30;
constexpr int kCellWidth = kThumbWidth + kSpacing;
}  // namespace

std::string ClipLabel(const CCutDocument& document, int clip) {
  char text[128];
  std::snprintf(text, sizeof text, "Clip%d : [%s] - [%s]", clip + 1,
                FormatTimeCode(document.GetMarkIn(clip), document.TimeBase(), false).c_str(),
                FormatTimeCode(document.GetMarkOut(clip), document.TimeBase(), false).c_str());
  return text;
}

// ---------------------------------------------------------------- strip

CClipListWnd::CClipListWnd(wxWindow* parent, CCutDialog& dialog)
    : wxScrolledCanvas(parent, kIdClipStrip, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxWANTS_CHARS),
      m_dialog(dialog) {
  SetBackgroundColour(wxColour(40, 40, 48));
  SetScrollRate(kCellWidth, 0);
  // The panel's drawn bar scrolls the strip; the toolkit's stays hidden.
  ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    auto* panel = static_cast<CuContentPanel*>(GetParent());
    if (CuScrollBarEx* bar = panel->ScrollBar()) bar->GetEventHandler()->ProcessEvent(e);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
    e.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, &CClipListWnd::OnLeftDown, this);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    // Each clip has its own tip: moving to another one starts its delay.
    const int k = HitTest(e.GetPosition());
    if (k != m_tipItem) {
      m_tipItem = k;
      m_dialog.SetTip(this, k >= 0 ? wxString(ClipLabel(m_dialog.Document(), k)) : wxString());
      m_dialog.Tips().Restart(this);
    }
    e.Skip();
  });
}

int CClipListWnd::GetSelectedCount() const {
  return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
}

int CClipListWnd::GetFirstSelected() const {
  for (int k = 0; k < GetItemCount(); ++k)
    if (m_selected[k]) return k;
  return -1;
}

wxRect CClipListWnd::ItemRect(int k) const {
  return wxRect(kMargin + k * kCellWidth, kMargin, kThumbWidth, kThumbHeight + kLabelHeight);
}

int CClipListWnd::HitTest(const wxPoint& clientPoint) const {
  const wxPoint p = CalcUnscrolledPosition(clientPoint);
  for (int k = 0; k < GetItemCount(); ++k)
    if (ItemRect(k).Contains(p)) return k;
  return -1;
}

void CClipListWnd::UpdateExtent() {
  SetVirtualSize(kMargin * 2 + GetItemCount() * kCellWidth, kThumbHeight + kLabelHeight + kMargin * 2);
  static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
  Refresh();
}

int CClipListWnd::VisibleCount() const { return std::max(1, (GetClientSize().x - kMargin) / kCellWidth); }

int CClipListWnd::FirstVisible() const {
  int first = 0;
  int unused = 0;
  GetViewStart(&first, &unused);
  return first;
}

void CClipListWnd::EnsureVisible(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  const int first = FirstVisible();
  const int visible = VisibleCount();
  if (k < first)
    Scroll(k, -1);
  else if (k >= first + visible)
    Scroll(k - visible + 1, -1);
  static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
}

void CClipListWnd::SelectItem(int k, bool select, bool exclusive) {
  if (exclusive) std::fill(m_selected.begin(), m_selected.end(), false);
  if (k >= 0 && k < GetItemCount()) {
    m_selected[k] = select;
    if (select) m_anchor = k;
  }
  Refresh();
}

void CClipListWnd::ClickItem(int k, bool ctrl, bool shift) {
  if (k < 0 || k >= GetItemCount()) {
    if (!ctrl && !shift) SelectItem(-1, false, true);
  } else if (shift && m_anchor >= 0 && m_anchor < GetItemCount()) {
    if (!ctrl) std::fill(m_selected.begin(), m_selected.end(), false);
    for (int i = std::min(k, m_anchor); i <= std::max(k, m_anchor); ++i) m_selected[i] = true;
    Refresh();
  } else if (ctrl) {
    m_selected[k] = !m_selected[k];
    m_anchor = k;
    Refresh();
  } else {
    SelectItem(k, true, true);
  }
  auto* panel = static_cast<CuContentPanel*>(GetParent());
  panel->UpdateDeleteButton();
  if (GetSelectedCount() == 1) {
    m_current = GetFirstSelected();
    panel->OnItemPicked(m_current);
  } else if (GetSelectedCount() == 0) {
    m_current = -1;
  }
}

void CClipListWnd::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  ClickItem(HitTest(event.GetPosition()), event.ControlDown(), event.ShiftDown());
}

void CClipListWnd::InsertItem(int k) {
  k = std::clamp(k, 0, GetItemCount());
  m_selected.insert(m_selected.begin() + k, false);
  m_thumbs.clear();
  if (m_current >= k) ++m_current;
  if (m_anchor >= k) ++m_anchor;
  UpdateExtent();
}

void CClipListWnd::RemoveItem(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  m_selected.erase(m_selected.begin() + k);
  m_thumbs.clear();
  if (m_current == k)
    m_current = -1;
  else if (m_current > k)
    --m_current;
  if (m_anchor == k)
    m_anchor = -1;
  else if (m_anchor > k)
    --m_anchor;
  UpdateExtent();
}

void CClipListWnd::RemoveAll() {
  m_selected.clear();
  m_thumbs.clear();
  m_current = -1;
  m_anchor = -1;
  UpdateExtent();
}

const wxBitmap& CClipListWnd::Thumbnail(int k) {
  CCutDocument& doc = m_dialog.Document();
  if (m_thumbs.size() != m_selected.size()) m_thumbs.resize(m_selected.size());
  ThumbCache& cache = m_thumbs[k];
  void* handle = doc.GetClipThumbnail(k, doc.GetMarkIn(k), kThumbWidth, kThumbHeight);
  if (cache.bitmap.IsOk() && cache.handle == handle && cache.frame == doc.GetMarkIn(k)) return cache.bitmap;
  cache = ThumbCache{};
  if (!handle) return cache.bitmap;
  // The document keeps its picture; a view of the handle converts it.
  CBuf view;
  view = handle;
  void* dib = nullptr;
  std::vector<uint8_t> packed;
  if (view.BufToDIB(&dib, nullptr) && dib) {
    platform::ui::CopyPackedDib(dib, packed);
    std::free(dib);
  }
  view = nullptr;
  if (!packed.empty()) {
    wxImage image = platform::ui::DibToImage(packed);
    if (image.IsOk()) {
      if (image.GetWidth() != kThumbWidth || image.GetHeight() != kThumbHeight)
        image.Rescale(kThumbWidth, kThumbHeight, wxIMAGE_QUALITY_BILINEAR);
      cache.bitmap = wxBitmap(image);
    }
  }
  cache.handle = handle;
  cache.frame = doc.GetMarkIn(k);
  return cache.bitmap;
}

void CClipListWnd::OnDraw(wxDC& dc) {
  CCutDocument& doc = m_dialog.Document();
  dc.SetFont(GetFont().Smaller());
  const int count = std::min(GetItemCount(), doc.Marks().GetClipCount());
  // Only the cells in view are drawn.
  const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
  const int first = std::max(0, (origin.x - kMargin) / kCellWidth);
  const int last = std::min(count - 1, (origin.x + GetClientSize().x - kMargin) / kCellWidth);
  for (int k = first; k <= last; ++k) {
    const wxRect cell = ItemRect(k);
    const wxRect thumb(cell.x, cell.y, kThumbWidth, kThumbHeight);
    const wxBitmap& picture = Thumbnail(k);
    if (picture.IsOk()) dc.DrawBitmap(picture, thumb.GetPosition());
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (m_selected[k]) {
      dc.SetPen(wxPen(wxColour(255, 0, 0), 3));
      dc.DrawRectangle(wxRect(thumb).Inflate(1));
    } else {
      dc.SetPen(wxPen(wxColour(128, 128, 128), 1));
      dc.DrawRectangle(thumb);
    }
    dc.SetTextForeground(m_selected[k] ? wxColour(255, 220, 120) : *wxWHITE);
    // The number and the mark-in on one line, the mark-out on the next.
    wxString label = ClipLabel(doc, k);
    label.Replace("] - [", "] -\n[", false);
    dc.DrawLabel(label, wxRect(cell.x, cell.y + kThumbHeight + 2, kThumbWidth, kLabelHeight - 2),
                 wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
  }
}

// ---------------------------------------------------------------- panel

CuContentPanel::CuContentPanel(CCutDialog& dialog, const wxRect& rect)
    : wxPanel(&dialog, kIdClipPanel, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_dialog(dialog) {
  SetBackgroundColour(wxColour(32, 32, 40));
  UsePanelSkin(this);
  m_strip = new CClipListWnd(this, dialog);
  // The preview reaches over the top of this panel on the right.
  const int top = kPreviewHeight - kTopRowHeight + 1;
  const int stripHeight = rect.height - top - kStripScrollBarHeight;
  m_strip->SetSize(50, top, rect.width - 50 - 12, stripHeight);
  // Clips are scrolled by whole cells: the bar counts clips.
  m_bar = new CuScrollBarEx(false, wxRect(50, top + stripHeight, rect.width - 50 - 12, kStripScrollBarHeight), this,
                            wxID_ANY);
  m_bar->SetSkin(StripScrollBarSkin());
  for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
    Bind(
        wxEventTypeTag<wxScrollEvent>(type),
        [this](wxScrollEvent& e) { m_strip->Scroll(std::max(0, e.GetPosition()), -1); }, m_bar->GetId());
  SyncScrollBar();
  m_delete = new wxButton(this, kIdDeleteClips, TrimText(203), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  const wxSize size = m_delete->GetBestSize();
  m_delete->SetSize((50 - std::min(size.x, 46)) / 2, kPreviewHeight - kTopRowHeight + 1, std::min(size.x, 46),
                    size.y);
  m_dialog.SetTip(m_delete, TrimText(201));
  m_delete->Disable();
  m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    if (IsShownOnScreen()) CheckNextSource();
    e.Skip();
  });
}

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
  m_idleCheck = count > 0 ? (m_idleCheck + 1) % count : -1;
  if (m_idleCheck >= 0) SourceStillValid(m_idleCheck);
}

void CuContentPanel::DeleteSelected() {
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
  if (!SourceStillValid(k)) return;
  if (preview->PlayState() == 1 || preview->PlayState() == 2) preview->Stop(false);
  preview->SetPosition(doc.GetMarkIn(k));
}

void CuContentPanel::SyncScrollBar() {
  if (!m_bar || !m_strip) return;
  const int count = m_strip->GetItemCount();
  m_bar->SetPage(m_strip->VisibleCount(), false);
  m_bar->SetRange(0, std::max(0, count - 1), 0, false);
  m_bar->SetPosition(m_strip->FirstVisible(), false);
  // Everything in view: the bar stays, without a thumb and disabled.
  m_bar->SetNothingToScroll(m_bar->Model().NothingToScroll());
  m_bar->Refresh();
}

void CuContentPanel::UpdateDeleteButton() { m_delete->Enable(!m_busy && m_strip->GetSelectedCount() > 0); }

void CuContentPanel::SetBusy(bool busy) {
  m_busy = busy;
  UpdateDeleteButton();
}

}  // namespace klcutcf::ui
