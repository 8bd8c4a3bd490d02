#include "ClipListPanel.h"

#include <algorithm>
#include <cstdlib>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

#include "ButtonEx.h"
#include "CutDialog.h"
#include "PreviewWnd.h"
#include "ScrollBarEx.h"
#include "Skin.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/TimeCode.h"

namespace klcutcf::ui {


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
// A press moves further than this before it drags.
constexpr int kDragDistance = 5;
constexpr int kAutoScrollMs = 250;
}  // namespace

LAYOUTINFO ClipStripLayoutInfo() {
  LAYOUTINFO info{};
  info.dwFlags = LI_SHOW_NAME | LI_HORIZONTAL | LI_ACCEPT_DRAGDROP | LI_MULTIPLE_SELECTION | LI_CHANGE_ORDER |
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
  std::snprintf(info.szFaceName, sizeof info.szFaceName, "%s", TrimText(1).c_str());
  info.dwSkinFlags = 1;
  info.crBack = 255;
  info.dwReserved33 = 9;
  info.dwReserved43[0] = 1;
  return info;
}

CClipListWnd::CClipListWnd(wxWindow* parent, CCutDialog& dialog)
    : wxWindow(parent, kIdClipStrip, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_dialog(dialog),
      m_layout(std::make_unique<CStripLayout>(ClipStripLayoutInfo())),
      m_autoScroll(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(wxColour(40, 40, 48));
  m_layout->SetCB(&CClipListWnd::Callback, this);
  // The panel gives the strip the focus when it shows it, and nothing takes
  // the layout's focus back: selected clips keep their frame.
  m_layout->OnSetFocus(1);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    m_layout->OnDraw(dc);
  });
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    auto* panel = static_cast<CuContentPanel*>(GetParent());
    if (CuScrollBarEx* bar = panel->ScrollBar()) bar->GetEventHandler()->ProcessEvent(e);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    ApplyViewport();
    static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
    Refresh(false);
    e.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, &CClipListWnd::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CClipListWnd::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CClipListWnd::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (!m_dragging && m_layout->GetHighLightIndex() >= 0) {
      m_layout->SetHighLightIndex(-1);
      Refresh(false);
    }
    e.Skip();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AutoScrollTick(); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == 'C' && e.GetModifiers() == wxMOD_CONTROL) {
      CopySelection();
      return;
    }
    // Ctrl+D deletes the selected clips, as the Delete key does.
    if (e.GetKeyCode() == 'D' && e.GetModifiers() == wxMOD_CONTROL) {
      static_cast<CuContentPanel*>(GetParent())->DeleteSelected();
      return;
    }
    e.Skip();
  });
  static uint32_t strips = 0;
  m_serial = ++strips;
  ApplyViewport();
}

bool CClipListWnd::CopySelection() {
  std::vector<uint32_t> words{kClipBlockMagic, static_cast<uint32_t>(wxGetProcessId()), m_serial, 0};
  for (int k = 0; k < GetItemCount(); ++k)
    if (IsSelected(k)) words.push_back(static_cast<uint32_t>(k));
  words[3] = static_cast<uint32_t>(words.size() - 4);
  if (words[3] == 0) return false;
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  wxClipboardLocker locker;
  if (!locker) return false;
  auto* data = new wxCustomDataObject(wxDataFormat(kClipBlockFormat));
  data->SetData(bytes.size(), bytes.data());
  return wxTheClipboard->SetData(data);
}

CClipListWnd::~CClipListWnd() {
  m_autoScroll.Stop();
  if (HasCapture()) ReleaseMouse();
}

int CClipListWnd::Callback(int code, INT_PTR first, INT_PTR second, void* data) {
  auto* self = static_cast<CClipListWnd*>(data);
  CCutDocument& doc = self->m_dialog.Document();
  const int k = static_cast<int>(first);
  switch (code) {
    case 2: {
      auto* out = reinterpret_cast<void**>(second);
      if (k < 0 || k >= doc.Marks().GetClipCount()) return 0;
      void* buffer = doc.GetClipThumbnail(k, doc.GetMarkIn(k), kThumbWidth, kThumbHeight);
      if (self->m_given.size() != static_cast<size_t>(self->GetItemCount()))
        self->m_given.resize(self->GetItemCount(), {nullptr, -1});
      // The document refills a clip's picture when its mark-in moves: the
      // converted copy of the old one goes.
      auto& given = self->m_given[k];
      if (given.first != buffer || given.second != doc.GetMarkIn(k)) {
        self->m_layout->ForgetPicture(given.first);
        self->m_layout->ForgetPicture(buffer);
        given = {buffer, doc.GetMarkIn(k)};
      }
      *out = buffer;
      return 1;
    }
    case 4: {
      auto* size = reinterpret_cast<SIZE*>(first);
      *size = SIZE{kThumbWidth, kThumbHeight};
      return 1;
    }
    case 5: {
      auto* text = reinterpret_cast<char*>(second);
      if (k < 0 || k >= doc.Marks().GetClipCount()) return 0;
      std::snprintf(text, VI_NAME_SIZE, "%s", ClipLabel(doc, k).c_str());
      return 1;
    }
    case 6: {
      const SIZE* size = reinterpret_cast<const SIZE*>(second);
      self->PaintBackground(*reinterpret_cast<wxDC*>(first), size->cx, size->cy);
      return 1;
    }
    default: return 0;
  }
}

void CClipListWnd::PaintBackground(wxDC& dc, int width, int height) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const int h = std::min(height, kStripBackHeight);
  const struct {
    unsigned id;
    wxRect rect;
  } pieces[] = {
      {kStripBackLeft, wxRect(0, 0, kStripBackEnd, h)},
      {kStripBackMiddle, wxRect(kStripBackEnd, 0, width - 2 * kStripBackEnd, h)},
      {kStripBackRight, wxRect(width - kStripBackEnd, 0, kStripBackEnd, h)},
  };
  for (const auto& piece : pieces)
    if (piece.rect.width > 0 && !TileSkin(dc, piece.rect, SkinBitmap(piece.id))) break;
}

void CClipListWnd::ApplyViewport() {
  const wxSize size = GetClientSize();
  RECT client{0, 0, std::max(size.x, 0), std::max(size.y, 0)};
  RECT view;
  m_layout->ClientToLayout(&client, &view);
  m_layout->SetViewport(view);
}

int CClipListWnd::GetItemCount() const { return m_layout->GetItemCount(); }

bool CClipListWnd::IsSelected(int k) const { return m_layout->IsItemSelected(k) != 0; }

int CClipListWnd::GetSelectedCount() const { return m_layout->GetSelectedItemCount(); }

int CClipListWnd::GetFirstSelected() const { return m_layout->GetFirstSelectedIndex(); }

int CClipListWnd::HitTest(const wxPoint& clientPoint) const {
  return m_layout->HitTest(POINT{clientPoint.x, clientPoint.y});
}

void CClipListWnd::UpdateExtent() {
  ApplyViewport();
  // A deletion may leave the row scrolled past its end.
  if (m_layout->OnHScroll(SB_THUMBPOSITION, FirstVisible(), nullptr)) ApplyViewport();
  static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
  Refresh(false);
}

int CClipListWnd::VisibleCount() const { return std::max(1, m_layout->GetPageStep()); }

int CClipListWnd::FirstVisible() const { return m_layout->GetCurHScrollIndex(); }

void CClipListWnd::ScrollToItem(int k) {
  if (m_layout->OnHScroll(SB_THUMBPOSITION, std::max(k, 0), nullptr)) Refresh(false);
}

void CClipListWnd::EnsureVisible(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  const int first = FirstVisible();
  const int visible = VisibleCount();
  if (k < first)
    ScrollToItem(k);
  else if (k >= first + visible)
    ScrollToItem(k - visible + 1);
  static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
}

void CClipListWnd::SelectItem(int k, bool select, bool exclusive) {
  if (exclusive) m_layout->ClearAllSelectState();
  if (k >= 0 && k < GetItemCount()) {
    m_layout->SetItemSelected(k, select ? 1 : 0, 0);
    if (select) m_anchor = k;
    if (!select && k == m_current) m_current = -1;
  }
  Refresh(false);
}

void CClipListWnd::Press(int k, bool ctrl, bool shift) {
  m_reselect = false;
  if (k < 0) {
    // Beside every clip: a modifier keeps the selection.
    if (!(GetSelectedCount() > 0 && (ctrl || shift))) {
      m_anchor = -1;
      m_layout->ClearAllSelectState();
    }
  } else if (shift) {
    if (m_anchor < 0 || m_anchor >= GetItemCount()) m_anchor = k;
    m_layout->SelectByRange(m_anchor, k, ctrl ? 0 : 1);
  } else if (ctrl) {
    m_layout->SetItemSelected(k, IsSelected(k) ? 0 : 1, 0);
    m_anchor = k;
  } else if (GetSelectedCount() > 1 && IsSelected(k)) {
    // Several selected: they stay for a drag, else the release keeps k.
    m_reselect = true;
  } else {
    m_layout->ClearAllSelectState();
    m_layout->SetItemSelected(k, 1, 0);
    m_anchor = k;
  }
  Refresh(false);
}

void CClipListWnd::Release(int k) {
  if (m_reselect) {
    m_layout->ClearAllSelectState();
    if (k >= 0) m_layout->SetItemSelected(k, 1, 0);
    m_anchor = k;
  }
  m_reselect = false;
  m_layout->SetActivatedIndex(-1);
  Refresh(false);
  AfterRelease();
}

void CClipListWnd::AfterRelease() {
  auto* panel = static_cast<CuContentPanel*>(GetParent());
  panel->UpdateDeleteButton();
  const int first = GetFirstSelected();
  if (GetSelectedCount() <= 1 && first >= 0) {
    m_current = first;
    panel->OnItemPicked(first);
  } else if (GetSelectedCount() == 0) {
    m_current = -1;
  }
}

void CClipListWnd::ClickItem(int k, bool ctrl, bool shift) {
  if (k >= GetItemCount()) k = -1;
  Press(k, ctrl, shift);
  Release(k);
}

void CClipListWnd::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const int k = HitTest(event.GetPosition());
  Press(k, event.ControlDown(), event.ShiftDown());
  m_buttonDown = k >= 0;
  m_downAt = event.GetPosition();
  if (m_buttonDown && !HasCapture()) CaptureMouse();
}

void CClipListWnd::OnLeftUp(wxMouseEvent& event) {
  const bool dragged = m_dragging;
  EndDrag();
  if (dragged) {
    // Clips are cut in the order of the video: a drop leaves them in it,
    // with the dragged clips still selected.
    AfterRelease();
    return;
  }
  Release(HitTest(event.GetPosition()));
}

void CClipListWnd::EndDrag() {
  m_autoScroll.Stop();
  m_scrollWay = 0;
  m_buttonDown = false;
  m_dragging = false;
  m_layout->ShowGapIndex(0);
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
}

void CClipListWnd::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const int k = HitTest(p);
  if (k != m_tipItem) {
    // Each clip has its own tip: moving to another one starts its delay.
    m_tipItem = k;
    m_dialog.SetTip(this, k >= 0 ? wxString(ClipLabel(m_dialog.Document(), k)) : wxString());
    m_dialog.Tips().Restart(this);
  }
  const int highlight = m_layout->GetHighLightIndex();
  m_layout->SetHighLightIndex(k);
  if (m_buttonDown && !m_dragging && event.LeftIsDown() &&
      (std::abs(p.x - m_downAt.x) > kDragDistance || std::abs(p.y - m_downAt.y) > kDragDistance)) {
    m_dragging = true;
    m_reselect = false;
  }
  if (m_dragging) {
    m_layout->SetGapIndex(m_layout->GapHitTest(POINT{p.x, p.y}));
    m_layout->ShowGapIndex(1);
    int way = 0;
    if (m_layout->IsInAutoScrollBoundary(POINT{p.x, p.y}, &way, nullptr)) {
      m_scrollWay = way;
      if (!m_autoScroll.IsRunning()) m_autoScroll.Start(kAutoScrollMs);
    }
    Refresh(false);
  } else if (highlight != k) {
    Refresh(false);
  }
  event.Skip();
}

void CClipListWnd::AutoScrollTick() {
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  int way = 0;
  const int first = FirstVisible();
  const bool canLeft = first > 0;
  const bool canRight = first + VisibleCount() < GetItemCount();
  if (!m_dragging || !m_layout->IsInAutoScrollBoundary(POINT{p.x, p.y}, &way, nullptr) ||
      !((way == 3 && canLeft) || (way == 4 && canRight))) {
    m_autoScroll.Stop();
    m_scrollWay = 0;
    Refresh(false);
    return;
  }
  ScrollToItem(way == 3 ? first - 1 : first + 1);
  static_cast<CuContentPanel*>(GetParent())->SyncScrollBar();
  m_layout->SetGapIndex(m_layout->GapHitTest(POINT{p.x, p.y}));
  Refresh(false);
}

void CClipListWnd::InsertItem(int k) {
  k = std::clamp(k, 0, GetItemCount());
  vitag_ tag{};
  tag.dwBufferType = VI_ASK_BUFFER | VI_ASK_NAME;
  CViewItemEx* item = m_layout->NewViewItem(tag, SIZE{kThumbWidth, kThumbHeight});
  if (!item) return;
  const int result = k == GetItemCount() ? m_layout->AddViewItemTail(item) : m_layout->InsertViewItemBefore(k, item);
  if (result < 0) {
    delete item;
    return;
  }
  m_given.insert(m_given.begin() + std::min<size_t>(k, m_given.size()), {nullptr, -1});
  // The hovered index would now name another clip; the next move sets it.
  m_layout->SetHighLightIndex(-1);
  if (m_current >= k) ++m_current;
  if (m_anchor >= k) ++m_anchor;
  UpdateExtent();
}

void CClipListWnd::RemoveItem(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  m_layout->DeleteViewItemByViewOrder(k);
  m_layout->SetHighLightIndex(-1);
  if (static_cast<size_t>(k) < m_given.size()) m_given.erase(m_given.begin() + k);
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
  m_layout->RemoveAllViewItem();
  m_layout->ForgetPictures();
  m_given.clear();
  m_current = -1;
  m_anchor = -1;
  UpdateExtent();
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
  const int band = bottomBand.IsOk() ? bottomBand.GetHeight() : 0;
  const int stripHeight = rect.height - top - kStripScrollBarHeight - band;
  m_strip->SetSize(50, top, rect.width - 50 - 12, stripHeight);
  // Clips are scrolled by whole cells: the bar counts clips.
  m_bar = new CuScrollBarEx(false, wxRect(50, top + stripHeight, rect.width - 50 - 12, kStripScrollBarHeight), this,
                            wxID_ANY);
  m_bar->SetSkin(StripScrollBarSkin());
  for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
    Bind(
        wxEventTypeTag<wxScrollEvent>(type),
        [this](wxScrollEvent& e) { m_strip->ScrollToItem(std::max(0, e.GetPosition())); }, m_bar->GetId());
  SyncScrollBar();
  // Elliptic, centred in the strip's left margin, level with the strip.
  m_delete = new CuButtonEx(this, kIdDeleteClips, TrimText(203), wxPoint((50 - kDeleteSize) / 2, top),
                            wxSize(kDeleteSize, kDeleteSize), true);
  m_delete->SetFace(ButtonFace{kDeleteFace, 0, kDeleteFaceMask});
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
