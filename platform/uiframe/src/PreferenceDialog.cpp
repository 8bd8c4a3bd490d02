/*
 * Shows a modal dialog with a tree of page names on the left and the chosen page on the right.
 * Pages are added first; DoModal then builds the windows once, selects a page and runs the dialog.
 * The position in m_pages is also the page number in the book, so one index serves both. OK checks
 * the pages before applying them.
 */
#include "platform/uiframe/PreferenceDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

UINT CPreferencePage::Validate() {
  // Returns 0 when the input is valid, the number of the failed control when known, and UINT(-1)
  // when the failure has no control to point at.
  if (UpdateData(TRUE)) return 0;
  const int failed = GetFailedControl();
  return failed > 0 ? static_cast<UINT>(failed) : UINT(-1);
}

BOOL CPreferencePage::Apply() {
  OnOK();
  return TRUE;
}

CTreePreferenceDialog::CTreePreferenceDialog(wxWindow* parent, LPCSTR caption)
    : m_strCaption(caption ? caption : ""), m_pParentWnd(parent) {}

CTreePreferenceDialog::~CTreePreferenceDialog() = default;

int CTreePreferenceDialog::AddPage(CPreferencePage* page, int parentIndex) {
  // Pages are refused once the dialog is built. The returned index can serve as parentIndex for
  // later pages.
  if (!page || m_built) return -1;
  // A parent must already be in the list: with two pages, index 2 becomes -1 and the page goes to
  // the top level.
  if (parentIndex >= GetPageCount()) parentIndex = -1;
  m_pages.push_back({page, parentIndex, nullptr});
  return GetPageCount() - 1;
}

CPreferencePage* CTreePreferenceDialog::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].page : nullptr;
}

bool CTreePreferenceDialog::Build() {
  if (m_built) return true;
  if (!wxDialog::Create(m_pParentWnd, wxID_ANY, wxString::FromUTF8(m_strCaption),
                        wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  AttachWindow(this);
  m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(180, -1),
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
  m_book = new wxSimplebook(this, wxID_ANY);
  const wxTreeItemId root = m_tree->AddRoot("");
  for (Entry& e : m_pages) {
    if (!e.page->CreatePage(m_book)) return false;
    m_book->AddPage(e.page->GetPageWindow(), wxString::FromUTF8(e.page->GetCaption()));
    // The parent has a lower index, so its tree item was made in an earlier turn.
    const wxTreeItemId parent =
        e.parent >= 0 ? wxTreeItemId(m_pages[static_cast<size_t>(e.parent)].item) : root;
    e.item = m_tree->AppendItem(parent, wxString::FromUTF8(e.page->GetCaption())).GetID();
  }
  m_tree->ExpandAll();
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(m_tree, 0, wxEXPAND | wxALL, 6);
  body->Add(m_book, 1, wxEXPAND | wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, IDOK, "OK"), 0, wxALL, 4);
  buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND);
  top->Add(buttons, 0, wxEXPAND);
  SetSizerAndFit(top);
  SetEscapeId(IDCANCEL);
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
    // SelectItem raises this event too; the flag keeps SelectPage from being entered again.
    if (m_selecting) return;
    for (int i = 0; i < GetPageCount(); ++i) {
      if (m_pages[static_cast<size_t>(i)].item == e.GetItem().GetID()) SelectPage(i);
    }
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == IDOK) {
      ValidateAndApply();
    } else if (e.GetId() == IDCANCEL) {
      EndModal(IDCANCEL);
    } else {
      e.Skip();
    }
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (IsModal()) EndModal(IDCANCEL);
  });
  m_built = true;
  for (Entry& e : m_pages) e.page->OnInitDialog();
  return true;
}

BOOL CTreePreferenceDialog::SelectPage(int index) {
  CPreferencePage* page = GetPage(index);
  if (!page || !m_built) return FALSE;
  m_active = index;
  // ChangeSelection switches the page without sending page events.
  m_book->ChangeSelection(static_cast<size_t>(index));
  m_selecting = true;
  m_tree->SelectItem(wxTreeItemId(m_pages[static_cast<size_t>(index)].item));
  m_selecting = false;
  page->OnSetActive();
  return TRUE;
}

INT_PTR CTreePreferenceDialog::DoModal(int startPage) {
  if (m_pages.empty() || !Build()) return -1;
  SelectPage(startPage >= 0 && startPage < GetPageCount() ? startPage : 0);
  CentreOnParent();
  return ShowModal();
}

// Works in two passes, so no page is applied while another still has bad input. The first bad page
// is brought to the front, with the focus on its control if one is known.
BOOL CTreePreferenceDialog::ValidateAndApply() {
  for (int i = 0; i < GetPageCount(); ++i) {
    CPreferencePage* page = GetPage(i);
    const UINT bad = page->Validate();
    if (bad != 0) {
      SelectPage(i);
      if (bad != UINT(-1)) page->GotoDlgCtrl(static_cast<int>(bad));
      return FALSE;
    }
  }
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->Apply();
  if (IsModal()) EndModal(IDOK);
  return TRUE;
}
