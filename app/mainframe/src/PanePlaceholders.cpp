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
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 200), wxBORDER_NONE, "CFileView") {
  m_pathBar = new CPathBar(this);
  m_list = new wxListCtrl(this, kIdBrowserList, wxDefaultPosition, wxDefaultSize,
                          wxLC_LIST | wxBORDER_NONE);
  m_list->SetName("CBrowserList");
  m_descBar = new wxPanel(this, kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24));
  m_descBar->SetName("CDescriptionBar");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pathBar, 0, wxEXPAND);
  sizer->Add(m_list, 1, wxEXPAND);
  sizer->Add(m_descBar, 0, wxEXPAND);
  SetSizer(sizer);
}

void CFileView::ShowPathBar(bool show) {
  m_pathBar->Show(show);
  Layout();
}
bool CFileView::IsPathBarShown() const { return m_pathBar->IsShown(); }
void CFileView::ShowDescriptionBar(bool show) {
  m_descBar->Show(show);
  Layout();
}
bool CFileView::IsDescriptionBarShown() const { return m_descBar->IsShown(); }

bool CFileView::ListFolder(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  std::vector<std::pair<bool, std::string>> names;  // (not a folder, name)
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const bool dir = it->is_directory(sec);
    names.emplace_back(!dir, it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  m_list->Freeze();
  m_list->DeleteAllItems();
  long row = 0;
  if (fs::path(folder).has_relative_path()) m_list->InsertItem(row++, "..");
  for (const auto& [file, name] : names) {
    // Names that are not UTF-8 show with their bytes read as Latin-1.
    wxString shown = wxString::FromUTF8(name);
    if (shown.empty() && !name.empty()) shown = wxString::From8BitData(name.data(), name.size());
    m_list->InsertItem(row++, shown);
  }
  m_list->Thaw();
  m_folder = folder;
  return true;
}

bool CFileView::SelectItem(const std::string& name) {
  const long found = m_list->FindItem(-1, wxString::FromUTF8(name));
  if (found < 0) return false;
  for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  }
  m_list->SetItemState(found, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_list->EnsureVisible(found);
  return true;
}

COrderPane::COrderPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(160, 160), wxBORDER_NONE, "COrderPane") {}
