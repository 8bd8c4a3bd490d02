/*
 * Runs tabbed property sheets and step-by-step wizards from pages loaded out of dialog templates.
 * DoModal builds the windows once, activates the start page and waits for EndDialog. Tabbed sheets
 * change pages through notebook events, wizards through their Back and Next buttons, and both keep
 * m_active as the current index. A page is asked through OnKillActive before it is left, except
 * when going back in a wizard. Sheet and pages point at each other without the sheet deleting its
 * pages, so whichever goes first clears the link.
 */
#include "platform/uiframe/PropertySheet.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combo.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>

#include "platform/ResourceUi.h"
#include "platform/ui/ScreenFit.h"
#include "platform/uiframe/AppHelp.h"

// ---- CPropertyPage ---------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, LPCSTR caption, HINSTANCE lib)
    : m_nIDTemplate(nIDTemplate),
      m_strCaption(caption ? caption : std::to_string(nIDTemplate)),
      m_hResource(lib) {}

CPropertyPage::~CPropertyPage() {
  // Must come before the panel is destroyed, because RemovePage finds the book entry by comparing
  // panel windows.
  if (m_sheet) m_sheet->RemovePage(this);
  if (wxPanel* panel = m_panel.get()) panel->Destroy();
}

BOOL CPropertyPage::CreatePage(wxWindow* parent) {
  // A second call keeps the existing panel and reports success.
  if (m_panel) return TRUE;
  auto* panel = new wxPanel;
  HINSTANCE lib = m_hResource ? m_hResource : AfxGetResourceHandle();
  if (!platform::LoadPanelTemplate(lib, m_nIDTemplate, panel, parent)) {
    delete panel;  // never became a window
    return FALSE;
  }
  m_panel = panel;
  AttachWindow(panel);
  HookControls(panel, this, nullptr);
  return TRUE;
}

LRESULT CPropertyPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchFromMessageMap(msg, wParam, lParam, result)) return result;
  if (msg == WM_COMMAND) return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr) ? 0 : 1;
  return DefWindowProc(msg, wParam, lParam);
}

wxWindow* CPropertyPage::DlgWindow() const { return m_panel.get(); }

BOOL CPropertyPage::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// Copies the controls into the page's variables; bad input returns FALSE and keeps the user on the
// page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed;
  if (m_sheet && !m_sheet->IsWizard()) {
    if (wxWindow* apply = m_sheet->FindWindow(ID_APPLY_NOW)) {
      // Apply stays enabled while at least one page is modified: if pages 0 and 2 are changed,
      // clearing page 0 leaves it on. Before the button exists, just the flag is stored.
      bool any = false;
      for (int i = 0; i < m_sheet->GetPageCount(); ++i) any |= m_sheet->GetPage(i)->IsModified() != FALSE;
      apply->Enable(any);
    }
  }
}

// ---- CPropertySheet --------------------------------------------------------

namespace {

constexpr int kHelpCommand = 9;  // IDHELP

// The drop-down control inside `parent` whose list is open now, or null.
wxComboCtrl* OpenDropDown(wxWindow* parent) {
  // Goes down through the whole window tree, since the controls of a page lie several levels below
  // the sheet.
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* combo = dynamic_cast<wxComboCtrl*>(child); combo && combo->IsPopupShown()) return combo;
    if (wxComboCtrl* inner = OpenDropDown(child)) return inner;
  }
  return nullptr;
}

}  // namespace

// Static, so that the handlers a sheet binds itself see the key first.
wxBEGIN_EVENT_TABLE(CPropertySheet, wxDialog)
  EVT_CHAR_HOOK(CPropertySheet::OnCharHook)
wxEND_EVENT_TABLE()

void CPropertySheet::OnCharHook(wxKeyEvent& event) {
  // When m_help is set, the hook bound in Build consumes F1 first, so the key does not get here.
  if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
    OnHelpKey();
    return;
  }
  event.Skip();
}

void CPropertySheet::OnHelpKey() {
  const CPropertyPage* page = GetActivePage();
  platform::uiframe::HelpKeyPressed(this, page ? page->GetTemplateId() : 0);
}

CPropertySheet::CPropertySheet(LPCSTR caption, wxWindow* parent, UINT selectPage)
    : m_strCaption(caption ? caption : ""), m_pParentWnd(parent), m_startPage(selectPage) {}

CPropertySheet::~CPropertySheet() {
  // Pages may outlive the sheet; with the pointer cleared, their destructors do not call back into
  // it.
  for (CPropertyPage* page : m_pages) page->m_sheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end()) return;
  page->m_sheet = this;
  m_pages.push_back(page);
  // A page added to a sheet already built goes through the same steps as in Build: panel, book
  // entry, then OnInitDialog.
  if (m_built && page->CreatePage(m_book)) {
    m_book->AddPage(page->GetPageWindow(), wxString::FromUTF8(page->GetCaption()));
    page->OnInitDialog();
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it == m_pages.end()) return;
  const int index = static_cast<int>(it - m_pages.begin());
  if (m_book && page->GetPageWindow()) {
    for (size_t i = 0; i < m_book->GetPageCount(); ++i) {
      if (m_book->GetPage(i) == page->GetPageWindow()) {
        // Takes the page out of the book without deleting its window, which the page still refers
        // to.
        m_book->RemovePage(i);
        break;
      }
    }
  }
  m_pages.erase(it);
  page->m_sheet = nullptr;
  // With four pages and m_active 3, removing page 1 shifts it to 2. Removing page 3 itself
  // activates min(3, 2) = 2. When no page remains, it stays -1.
  if (m_active == index) {
    m_active = -1;
    if (!m_pages.empty()) Activate(std::min(index, GetPageCount() - 1));
  } else if (m_active > index) {
    --m_active;
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// Gives null for a button this kind of sheet does not have, such as Back on a tabbed one, so
// callers can test the result.
wxButton* CPropertySheet::Button(int id) const {
  return dynamic_cast<wxButton*>(const_cast<CPropertySheet*>(this)->FindWindow(id));
}

bool CPropertySheet::Build() {
  if (m_built) return true;
  if (!wxDialog::Create(m_pParentWnd, wxID_ANY, wxString::FromUTF8(m_strCaption), wxDefaultPosition,
                        wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  AttachWindow(this);
  if (m_wizard) {
    // A simple book has no tabs, which leaves wizard navigation to the buttons.
    m_book = new wxSimplebook(this, wxID_ANY);
  } else {
    m_book = new wxNotebook(this, wxID_ANY);
  }
  for (CPropertyPage* page : m_pages) {
    if (!page->CreatePage(m_book)) return false;
    m_book->AddPage(page->GetPageWindow(), wxString::FromUTF8(page->GetCaption()));
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto add = [&](int id, const char* label) { buttons->Add(new wxButton(this, id, label), 0, wxALL, 4); };
  if (m_wizard) {
    add(ID_WIZBACK, "< &Back");
    add(ID_WIZNEXT, "&Next >");
    add(ID_WIZFINISH, "&Finish");
    add(IDCANCEL, "Cancel");
    if (m_help) add(kHelpCommand, "&Help");
  } else {
    add(IDOK, "OK");
    add(IDCANCEL, "Cancel");
    add(ID_APPLY_NOW, "&Apply");
    Button(ID_APPLY_NOW)->Enable(false);
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_book, 1, wxEXPAND | wxALL, 6);
  top->Add(buttons, 0, wxEXPAND);
  SetSizerAndFit(top);
  SetEscapeId(IDCANCEL);
  // Escape while a drop-down list is open closes the list, not the sheet.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (m_help && e.GetKeyCode() == WXK_F1) {
      OnCmdMsg(kHelpCommand, CN_COMMAND, nullptr);
      return;
    }
    if (e.GetKeyCode() == WXK_ESCAPE) {
      if (wxComboCtrl* combo = OpenDropDown(this)) {
        combo->HidePopup(true);
        return;
      }
    }
    e.Skip();
  });
  Bind(wxEVT_BUTTON, &CPropertySheet::OnButton, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  if (!m_wizard) {
    m_book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
      // Book events also travel up from a notebook nested inside a page; without this test its
      // page changes would be taken for the sheet's own.
      if (e.GetEventObject() != m_book) return e.Skip();
      // While the change is pending, m_active still names the page being left. A veto keeps that
      // page in front.
      CPropertyPage* page = GetActivePage();
      if (page && !page->OnKillActive()) e.Veto();
    });
    m_book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
      if (e.GetEventObject() != m_book) return e.Skip();
      m_active = e.GetSelection();
      if (CPropertyPage* page = GetActivePage()) page->OnSetActive();
    });
  }
  m_built = true;
  // Runs after the loop that made the panels, so a page can rely on the others having their
  // windows.
  for (CPropertyPage* page : m_pages) page->OnInitDialog();
  OnSheetCreated();
  return true;
}

// Switches without asking the page being left; callers that need its consent get it first.
// ChangeSelection sends no notebook events, so m_active and OnSetActive are handled here.
void CPropertySheet::Activate(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page) return;
  m_active = index;
  if (m_book) m_book->ChangeSelection(static_cast<size_t>(index));
  if (m_wizard) {
    // In a three-page wizard, page 0 gets Next, page 1 Back and Next, page 2 Back and Finish. This
    // is set before OnSetActive, so the page can still choose other buttons there.
    DWORD flags = 0;
    if (index > 0) flags |= PSWIZB_BACK;
    if (index + 1 < GetPageCount()) flags |= PSWIZB_NEXT;
    if (index + 1 == GetPageCount()) flags |= PSWIZB_FINISH;
    SetWizardButtons(flags);
  }
  page->OnSetActive();
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (!GetPage(index)) return FALSE;
  if (index == m_active) return TRUE;
  // Choosing the page already shown returns above, so its data is not checked for nothing.
  if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return FALSE;
  Activate(index);
  return TRUE;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  m_wizButtons = flags;
  if (wxButton* b = Button(ID_WIZBACK)) b->Enable((flags & PSWIZB_BACK) != 0);
  if (wxButton* b = Button(ID_WIZNEXT)) b->Enable((flags & PSWIZB_NEXT) != 0);
  // The disabled-finish flag wins when both finish flags are given.
  if (wxButton* b = Button(ID_WIZFINISH)) b->Enable((flags & PSWIZB_FINISH) != 0 && !(flags & PSWIZB_DISABLEDFINISH));
}

INT_PTR CPropertySheet::DoModal() {
  if (m_pages.empty() || !Build()) return -1;
  m_nResult = 0;
  // A start page of 5 in a three-page sheet falls back to page 0.
  int start = static_cast<int>(m_startPage) < GetPageCount() ? static_cast<int>(m_startPage) : 0;
  Activate(start);
  CentreOnParent();
  platform::ui::KeepOnScreen(this);
  return ShowModal();
}

void CPropertySheet::EndDialog(int result) {
  m_nResult = result;
  // EndModal is valid only inside ShowModal. Otherwise the sheet is just hidden and m_nResult
  // holds the outcome.
  if (IsModal()) {
    EndModal(result);
  } else {
    Hide();
  }
}

int CPropertySheet::IndexOfTemplate(LRESULT templateId) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (static_cast<LRESULT>(m_pages[static_cast<size_t>(i)]->GetTemplateId()) == templateId) return i;
  }
  return -1;
}

void CPropertySheet::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    case ID_APPLY_NOW: OnApplyNow(); break;
    case ID_WIZBACK: OnBack(); break;
    case ID_WIZNEXT: OnNext(); break;
    case ID_WIZFINISH: OnFinish(); break;
    default:
      // Other buttons, such as Help, go through the command route and are skipped if nobody
      // handles them.
      if (!OnCmdMsg(static_cast<UINT>(event.GetId()), CN_COMMAND, nullptr)) event.Skip();
  }
}

void CPropertySheet::OnOK() {
  CPropertyPage* page = GetActivePage();
  if (page && !page->OnKillActive()) return;
  for (CPropertyPage* p : m_pages) {
    if (!p->OnApply()) {
      // The refusing page is brought forward and the sheet stays open; pages earlier in the list
      // have already been applied.
      SetActivePage(GetPageIndex(p));
      return;
    }
    p->m_bModified = FALSE;
  }
  EndDialog(IDOK);
}

void CPropertySheet::OnApplyNow() {
  CPropertyPage* page = GetActivePage();
  if (page && !page->OnKillActive()) return;
  for (CPropertyPage* p : m_pages) {
    // Stops at the first refusal: pages before it are applied and no longer marked as modified,
    // later ones are untouched.
    if (!p->OnApply()) return;
    p->SetModified(FALSE);
  }
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* p : m_pages) p->OnCancel();
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnBack() {
  CPropertyPage* page = GetActivePage();
  if (!page) return;
  // The answer picks the target: -1 stays, 0 goes to the neighbour, anything else is a template
  // number. From page 2, 0 leads to page 1. The page's input is not checked on the way back.
  const LRESULT r = page->OnWizardBack();
  if (r == -1) return;
  const int target = r == 0 ? m_active - 1 : IndexOfTemplate(r);
  if (GetPage(target)) Activate(target);
}

void CPropertySheet::OnNext() {
  CPropertyPage* page = GetActivePage();
  if (!page || !page->OnKillActive()) return;
  const LRESULT r = page->OnWizardNext();
  if (r == -1) return;
  const int target = r == 0 ? m_active + 1 : IndexOfTemplate(r);
  // An unknown template gives -1, and Next on the last page gives an index past the end; GetPage
  // returns null for both and the wizard stays put.
  if (GetPage(target)) Activate(target);
}

void CPropertySheet::OnFinish() {
  CPropertyPage* page = GetActivePage();
  // The order matters: OnWizardFinish runs only after the page's data has been accepted, and
  // either one can keep the wizard open.
  if (!page || !page->OnKillActive() || !page->OnWizardFinish()) return;
  EndDialog(ID_WIZFINISH);
}

BOOL CPropertySheet::PressButton(int button) {
  // Indexed by the PSBTN_ numbers, from PSBTN_BACK at 0 to PSBTN_CANCEL at 5, so the order of the
  // entries must not change.
  static constexpr int kIds[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL};
  if (button < 0 || button > PSBTN_CANCEL) return FALSE;
  wxButton* b = Button(kIds[button]);
  // A button that is missing or disabled cannot be pressed from code either.
  if (!b || !b->IsEnabled()) return FALSE;
  // Sent as an ordinary click event from the button, so it takes the same path through OnButton as
  // the user's click.
  wxCommandEvent click(wxEVT_BUTTON, kIds[button]);
  click.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(click);
  return TRUE;
}
