#include "mainframe/PanePlaceholders.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <wx/sizer.h>

#include "mainframe/PathBar.h"

namespace fs = std::filesystem;

CFakeView::CFakeView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE, "CFakeView") {}

CTabContainer::CTabContainer(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 100), wxBORDER_NONE, "CTabContainer") {
  m_tree = new wxTreeCtrl(this, kIdFolderTree, wxDefaultPosition, wxDefaultSize,
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxBORDER_NONE);
  m_tree->SetName("CFolderTree");
  m_tree->AddRoot("");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_tree, 1, wxEXPAND);
  SetSizer(sizer);
}

void CTabContainer::SelectFolder(const std::string& folder) {
  m_tree->DeleteChildren(m_tree->GetRootItem());
  // Every level of the path, the selected folder last.
  wxTreeItemId parent = m_tree->GetRootItem();
  for (const fs::path& part : fs::path(folder)) {
    if (part.empty()) continue;
    const wxTreeItemId above = parent;
    parent = m_tree->AppendItem(parent, wxString::FromUTF8(part.string()));
    if (above != m_tree->GetRootItem()) m_tree->Expand(above);
  }
  if (parent.IsOk() && parent != m_tree->GetRootItem()) m_tree->SelectItem(parent);
}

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
  m_text->SetToolTip(wxString::FromUTF8(path));
  Layout();
}

CFileView::CFileView(wxWindow* parent, wxWindowID id)
    : CFileViewHost(parent, id, [](wxWindow* p) { return new CPathBar(p); },
                    [](wxWindow* p) {
                      auto* bar = new wxPanel(p, kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24));
                      bar->SetName("CDescriptionBar");
                      return static_cast<wxWindow*>(bar);
                    }) {}

CPathBar* CFileView::GetPathBar() const { return static_cast<CPathBar*>(GetPathBarWindow()); }

COrderPane::COrderPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(160, 160), wxBORDER_NONE, "COrderPane") {}
