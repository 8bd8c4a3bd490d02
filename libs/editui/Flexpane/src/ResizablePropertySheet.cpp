/*
 * Makes a property sheet and its pages resizable by tying each to its own relayout object. The
 * first Show runs the sheet's OnInitDialog, which freezes the sizer's layout, lets the derived
 * class register controls and binds the size and paint handlers. On each later size change the
 * sheet relays out its own controls, then sizes the book's pages from the initial page rectangle
 * plus the client area's growth. A page's panel has a size handler of its own that relays out the
 * page's controls.
 */
#include "Flexpane/ResizablePropertySheet.h"

#include <cstdlib>
#include <string>

#include <wx/bookctrl.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Flexpane/SizeGrip.h"
#include "platform/ResourceLibrary.h"

namespace {

std::string CaptionText(UINT id) {
  return id ? platform::LoadResourceString(AfxGetResourceHandle(), id) : std::string();
}

// Fixes a window's current child positions: a sizer lays them out once and
// is dropped, so that only the relayout object moves them from here on.
void FreezeLayout(wxWindow& window) {
  if (wxSizer* sizer = window.GetSizer()) {
    wxSize size = window.GetSize();
    // The window may grow to fit the sizer's needs but does not shrink. Layout has to run before
    // SetSizer(nullptr), which deletes the sizer and leaves the children where they are.
    size.IncTo(sizer->ComputeFittingWindowSize(&window));
    window.SetSize(size);
    window.Layout();
    window.SetSizer(nullptr);
  }
}

}  // namespace

// ---- sheet -----------------------------------------------------------------

CResizablePropertySheet::CResizablePropertySheet() : CPropertySheet(nullptr, nullptr, 0) {}

CResizablePropertySheet::CResizablePropertySheet(UINT nIDCaption, wxWindow* pParentWnd,
                                                 UINT iSelectPage)
    : CPropertySheet(CaptionText(nIDCaption).c_str(), pParentWnd, iSelectPage) {}

CResizablePropertySheet::CResizablePropertySheet(LPCSTR pszCaption, wxWindow* pParentWnd,
                                                 UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage) {}

CResizablePropertySheet::~CResizablePropertySheet() {
  // The sheet owns the object, which was created outside the shared map. This runs before the base
  // destructors, while the sheet is still a valid owner.
  if (m_pRelayout) m_pRelayout->DestroyRelayoutControl(nullptr);
}

wxBookCtrlBase* CResizablePropertySheet::GetBook() const {
  for (wxWindow* child : GetChildren()) {
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(child)) return book;
  }
  return nullptr;
}

bool CResizablePropertySheet::Show(bool show) {
  if (show && !m_bInitialised) {
    // Set before the call, so that a Show from within OnInitDialog does not start it a second
    // time.
    m_bInitialised = true;
    OnInitDialog();
  }
  return CPropertySheet::Show(show);
}

BOOL CResizablePropertySheet::OnInitDialog() {
  SetWindowStyleFlag(GetWindowStyleFlag() | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX);
  flexpane::SetSizingFrame(*this, true);
  // Must come before the relayout object is made: its constructor captures the client size, and
  // registration measures margins from the controls' current positions.
  FreezeLayout(*this);
  if (!m_pRelayout) {
    try {
      CRelayoutControl::CreateRelayoutControl(this, m_pRelayout, 0);
      RegisterLayoutCtrl();
    } catch (...) {
      return FALSE;  // the sheet works on without relayout
    }
  }
  m_pRelayout->RelayoutAllCtrl();
  const wxSize client = GetClientSize();
  m_rcInitialClient = CRect(0, 0, client.x, client.y);
  // The book places its pages only once it is on the screen: the page
  // rectangle is taken from the first pass of the event loop after that.
  CallAfter([this] { TakeInitialPageRect(); });
  // Taken after FreezeLayout, which may have enlarged the sheet, so the minimum still fits all
  // controls.
  wxWindow::SetMinSize(GetSize());
  Bind(wxEVT_SIZE, &CResizablePropertySheet::OnSizeEvent, this);
  Bind(wxEVT_PAINT, &CResizablePropertySheet::OnPaintEvent, this);
  return TRUE;
}

void CResizablePropertySheet::TakeInitialPageRect() {
  wxBookCtrlBase* book = GetBook();
  wxWindow* page = book ? book->GetCurrentPage() : nullptr;
  if (!page) return;
  const wxPoint p = page->GetPosition() + book->GetPosition();
  const wxSize s = page->GetSize();
  // Measured now, shifted back to the sheet's initial client size.
  const wxSize client = GetClientSize();
  // Example: the initial client was 400 x 300 and is now 420 x 310, with the page at (8, 30) sized
  // 404 x 270. The stored right edge is 8 + 404 - 20 = 392 and the bottom 30 + 270 - 10 = 290;
  // GetPageRect adds the 20 and 10 back.
  m_rcInitialPage = CRect(p.x, p.y, p.x + s.x - (client.x - m_rcInitialClient.right),
                          p.y + s.y - (client.y - m_rcInitialClient.bottom));
}

void CResizablePropertySheet::GetPageRect(RECT* rect) const {
  if (!rect) return;
  const wxSize client = GetClientSize();
  *rect = m_rcInitialPage;
  rect->right += client.x - m_rcInitialClient.right;
  rect->bottom += client.y - m_rcInitialClient.bottom;
}

void CResizablePropertySheet::OnSizeEvent(wxSizeEvent& event) {
  event.Skip();
  // Both the grip last painted and its new place need repainting, or old lines would remain inside
  // the enlarged window.
  flexpane::InvalidateGrip(*this, m_rcGrip, true);
  flexpane::InvalidateGrip(*this, flexpane::GripSquare(GetClientSize()), true);
  if (m_pRelayout) m_pRelayout->RelayoutAllCtrl();
  wxBookCtrlBase* book = GetBook();
  // The page rectangle is empty until TakeInitialPageRect has found a page; until then the book
  // places its pages itself.
  if (!book || m_rcInitialPage.IsRectEmpty()) return;
  RECT r{};
  GetPageRect(&r);
  const CRect pageRect(r);
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    if (wxWindow* page = book->GetPage(i)) {
      // The rectangle is in sheet coordinates, while a page is positioned relative to the book.
      // Hidden pages are sized too, so they fit when selected.
      const wxPoint p = wxPoint(r.left, r.top) - book->GetPosition();
      page->SetSize(p.x, p.y, pageRect.Width(), pageRect.Height());
      page->Refresh();
    }
  }
}

void CResizablePropertySheet::OnPaintEvent(wxPaintEvent&) {
  // A paint handler must create a wxPaintDC even when, as in a maximized sheet, no grip is drawn.
  wxPaintDC dc(this);
  const CRect grip = flexpane::GripSquare(GetClientSize());
  if (!IsMaximized()) flexpane::DrawGrip(dc, grip);
  m_rcGrip = grip;
}

// ---- page ------------------------------------------------------------------

CResizablePropertyPage::CResizablePropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption ? CaptionText(nIDCaption).c_str() : nullptr) {}

CResizablePropertyPage::CResizablePropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption)
    : CPropertyPage(lpszTemplateName ? static_cast<UINT>(std::strtoul(lpszTemplateName, nullptr, 10)) : 0,
                    nIDCaption ? CaptionText(nIDCaption).c_str() : nullptr) {}

CResizablePropertyPage::~CResizablePropertyPage() {
  if (m_pRelayout) m_pRelayout->DestroyRelayoutControl(nullptr);
}

BOOL CResizablePropertyPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // A repeated call stops here, so controls are not registered twice and the size handler is not
  // bound again.
  if (m_pRelayout) return TRUE;
  wxPanel* panel = GetPageWindow();
  if (!panel) return FALSE;
  FreezeLayout(*panel);
  try {
    CRelayoutControl::CreateRelayoutControl(panel, m_pRelayout, 0);
    RegisterLayoutCtrl();
  } catch (...) {
    return FALSE;
  }
  panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (m_pRelayout) m_pRelayout->RelayoutAllCtrl();
  });
  return TRUE;
}
