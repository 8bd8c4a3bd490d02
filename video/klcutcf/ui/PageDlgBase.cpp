/*
 * Gives a page its life cycle: CreatePage makes the hidden window and lets the derived class build
 * its controls, InitPage sets the font and fills them, and ShowPage and HidePage move the data in
 * and out. Painting, idle updates and layout call hooks that derived pages override.
 */
#include "PageDlgBase.h"

#include <wx/dcclient.h>

#include "Skin.h"

namespace klcutcf::ui {

wxDEFINE_EVENT(EVT_PAGE_NOTIFY, wxCommandEvent);

namespace {
// The separator line lies at the same place on every page.
constexpr int kLineY = 174;
constexpr int kLineX1 = 12;
constexpr int kLineX2 = 162;
}  // namespace

CuPageDlgBase::CuPageDlgBase(int templateId, const wxString& name, wxWindow* parent, unsigned backgroundId)
    : m_templateId(templateId), m_name(name), m_parentWindow(parent), m_backgroundId(backgroundId) {}

bool CuPageDlgBase::CreatePage(const wxRect* rect) {
  // An existing handle means the page was already created, and a second Create on the same object
  // is refused.
  if (!m_parentWindow || GetHandle()) return false;
  if (!Create(m_parentWindow, m_templateId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, m_name)) return false;
  Hide();
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CuPageDlgBase::OnPaint, this);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    if (IsShown()) OnIdleUpdate();
    e.Skip();
  });
  // BuildPage is virtual and needs the window as parent for its controls, so it runs after Create
  // and not from the constructor.
  if (!BuildPage()) return false;
  if (rect) {
    SetSize(*rect);
    Refresh();
    OnLayout();
  }
  return true;
}

bool CuPageDlgBase::InitPage() {
  SetPageFont();
  TransferDataToWindow();
  return true;
}

void CuPageDlgBase::SetPageFont() {
  if (!m_font.IsOk()) m_font = wxFont(wxFontInfo(wxSize(0, kFontPixels)));
  SetFont(m_font);
  for (wxWindow* child : GetChildren()) child->SetFont(m_font);
}

bool CuPageDlgBase::ShowPage() {
  if (!GetHandle()) return false;
  TransferDataToWindow();
  Show();
  return true;
}

bool CuPageDlgBase::HidePage() {
  // Validation comes before the transfer, so rejected input does not reach the page's members.
  if (!Validate() || !TransferDataFromWindow()) return false;
  Hide();
  return true;
}

void CuPageDlgBase::NotifyParent(bool shown) {
  if (!GetHandle() || !GetParent()) return;
  wxCommandEvent event(EVT_PAGE_NOTIFY, GetId());
  event.SetEventObject(this);
  event.SetInt(shown ? kPageShown : kPageHidden);
  GetParent()->GetEventHandler()->ProcessEvent(event);
}

bool CuPageDlgBase::Enable(bool enable) {
  const bool changed = wxPanel::Enable(enable);
  for (wxWindow* child : GetChildren()) child->Enable(enable);
  if (!enable) OnDisabled();
  return changed;
}

int CuPageDlgBase::HelpHitTest(const wxPoint& point) const {
  for (wxWindow* child : GetChildren()) {
    if (!child->IsShown() || !child->GetRect().Contains(point)) continue;
    if (auto* page = dynamic_cast<CuPageDlgBase*>(child)) {
      if (const int answer = page->HelpHitTest(point - child->GetPosition())) return answer;
      continue;
    }
    // Ids that wxWidgets assigns itself are negative and are passed over. A control with id 5986
    // (0x1762) answers 0x51762.
    if (child->GetId() >= 0) return child->GetId() + kHelpControl;
  }
  return m_templateId + kHelpPage;
}

void CuPageDlgBase::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxRect all(GetClientSize());
  // Without the tile the page is filled with its plain colour, and neither the line nor PaintOver
  // is drawn.
  if (!TileSkin(dc, all, SkinBitmap(m_backgroundId))) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    return;
  }
  dc.SetPen(wxPen(*wxBLACK, 2));
  dc.DrawLine(kLineX1, kLineY, kLineX2, kLineY);
  PaintOver(dc);
}

}  // namespace klcutcf::ui
