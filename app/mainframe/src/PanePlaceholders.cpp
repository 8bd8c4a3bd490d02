/*
 * Supplies the plain windows that fill the splitter panes: an empty placeholder, a preview pane
 * that shows an item's path as text, a file view built on CFileViewHost, and an order pane. Child
 * windows are created under their wx parent, which destroys them.
 */
#include "mainframe/PanePlaceholders.h"

#include <wx/sizer.h>

#include "mainframe/PathBar.h"

CFakeView::CFakeView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE, "CFakeView") {}

CPreviewPane::CPreviewPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 100), wxBORDER_NONE, "CPreviewPane") {
  SetBackgroundColour(wxColour(96, 96, 96));
  // The item's path, shortened in its middle to the pane's width.
  m_text = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                            wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
  m_text->SetForegroundColour(*wxWHITE);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_text, 0, wxEXPAND | wxALL, 8);
  SetSizer(sizer);
}

void CPreviewPane::ShowItem(const std::string& path) {
  m_text->SetLabel(wxString::FromUTF8(path));
  // The label may be shortened, so the tooltip carries the whole path.
  m_text->SetToolTip(wxString::FromUTF8(path));
  Layout();
}

// The host is given two factories, one for the path bar and one for the description bar, each
// called with the parent for the new window.
CFileView::CFileView(wxWindow* parent, wxWindowID id)
    : CFileViewHost(parent, id, [](wxWindow* p) { return new CPathBar(p); },
                    [](wxWindow* p) {
                      auto* bar = new wxPanel(p, kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24));
                      bar->SetName("CDescriptionBar");
                      return static_cast<wxWindow*>(bar);
                    }) {}

// The cast is unchecked and relies on the first factory above creating a CPathBar.
CPathBar* CFileView::GetPathBar() const { return static_cast<CPathBar*>(GetPathBarWindow()); }

COrderPane::COrderPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(160, 160), wxBORDER_NONE, "COrderPane") {}
