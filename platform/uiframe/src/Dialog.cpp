/*
 * Runs a dialog built from a resource template, modal or modeless, with the Windows-style
 * callbacks. DoModal and Create both go through MakeWindow, which loads the template and hooks the
 * controls, and only then call OnInitDialog to fill them. OK and Cancel reach OnOK and OnCancel
 * from buttons, the close box or a posted command, and EndDialog finishes either kind.
 */
#include "platform/uiframe/Dialog.h"

#include "platform/ResourceUi.h"
#include "platform/ui/ScreenFit.h"
#include "platform/uiframe/AppHelp.h"

// Static, so that the handlers a dialog binds itself see the key first.
wxBEGIN_EVENT_TABLE(CDialog, wxDialog)
  EVT_CHAR_HOOK(CDialog::OnCharHook)
  EVT_BUTTON(wxID_ANY, CDialog::OnUnhandledButton)
wxEND_EVENT_TABLE()

CDialog::CDialog(UINT nIDTemplate, wxWindow* parent, HINSTANCE lib)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(parent), m_hResource(lib) {}

CDialog::~CDialog() = default;

bool CDialog::MakeWindow() {
  // Loading and binding happen once; a second call must not hook the handlers again.
  if (m_made) return true;
  HINSTANCE lib = m_hResource ? m_hResource : AfxGetResourceHandle();
  if (!m_nIDTemplate || !platform::LoadDialogTemplate(lib, m_nIDTemplate, this, m_pParentWnd))
    return false;
  m_made = true;
  AttachWindow(this);
  SetEscapeId(IDCANCEL);
  SetAffirmativeId(IDOK);
  // Returning true ends the handling of the button; false lets HookControls look for a registered
  // handler or route a command.
  HookControls(this, this, [this](int id) {
    if (id == IDOK) {
      OnOK();
      return true;
    }
    if (id == IDCANCEL) {
      OnCancel();
      return true;
    }
    return false;
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  return true;
}

INT_PTR CDialog::DoModal() {
  if (!MakeWindow()) return -1;
  m_nResult = 0;
  // Must come before Fit, so that the size takes account of what the initialisation put into the
  // controls.
  OnInitDialog();
  Fit();
  CentreOnParent();
  // Centred on a window near the screen's edge, or taller than the screen,
  // the title bar and the buttons would be out of reach.
  platform::ui::KeepOnScreen(this);
  return ShowModal();
}

BOOL CDialog::Create(UINT nIDTemplate, wxWindow* parent) {
  if (nIDTemplate) m_nIDTemplate = nIDTemplate;
  if (parent) m_pParentWnd = parent;
  if (!MakeWindow()) return FALSE;
  OnInitDialog();
  Show();
  return TRUE;
}

void CDialog::EndDialog(int result) {
  m_nResult = result;
  if (IsModal()) {
    EndModal(result);
  } else {
    // A modeless dialog is only hidden, not destroyed.
    Hide();
  }
}

void CDialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
    OnHelpKey();
    return;
  }
  event.Skip();
}

// Sees only the buttons that the hooked handlers skipped.
void CDialog::OnUnhandledButton(wxCommandEvent& event) {
  auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (button != nullptr && button == platform::uiframe::FindHelpButton(this)) {
    platform::uiframe::ShowAppHelp(m_nIDTemplate);
    return;
  }
  event.Skip();
}

void CDialog::OnHelpKey() { platform::uiframe::HelpKeyPressed(this, m_nIDTemplate); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The message map comes first, so a derived class can take over even IDOK and IDCANCEL.
  if (DispatchFromMessageMap(msg, wParam, lParam, result)) return result;
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wParam);
    if (id == IDOK) {
      OnOK();
    } else if (id == IDCANCEL) {
      OnCancel();
    } else {
      OnCmdMsg(static_cast<UINT>(id), CN_COMMAND, nullptr);
    }
    return 0;
  }
  return DefWindowProc(msg, wParam, lParam);
}
