#pragma once
// A dialog made from a numbered dialog template of a resource library, run
// modal (DoModal answers IDOK, IDCANCEL or the id given to EndDialog) or
// modeless (Create). Controls are addressed by number; button clicks go to
// OnOK (IDOK), OnCancel (IDCANCEL, the close box, Escape), a control handler
// (OnControl) or the dialog's command map. Messages reach it through its
// HWND like any message target.

#include <wx/dialog.h>

#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"
#include "platform/uiframe/DialogControls.h"

class CDialog : public wxDialog,
                public CCmdTarget,
                public CDialogControls,
                public platform::ui::MessageTarget {
 public:
  // `lib` null: the default resource library at the time the window is made.
  explicit CDialog(UINT nIDTemplate = 0, wxWindow* parent = nullptr, HINSTANCE lib = nullptr);
  ~CDialog() override;

  // Runs the dialog modal; -1 when its template cannot be loaded.
  virtual INT_PTR DoModal();
  // Makes the dialog modeless and shows it; FALSE when the template cannot be loaded.
  BOOL Create(UINT nIDTemplate = 0, wxWindow* parent = nullptr);
  // Ends a modal dialog with `result`; hides a modeless one.
  void EndDialog(int result);
  int GetResult() const { return m_nResult; }
  UINT GetTemplateId() const { return m_nIDTemplate; }
  void DestroyWindow() { Destroy(); }

  // After the controls exist; the default fills them (UpdateData(FALSE)).
  virtual BOOL OnInitDialog();
  // The default reads the controls back (UpdateData(TRUE)) and ends with IDOK.
  virtual void OnOK();
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // F1: the dialog's Help button, or the program's help at the template's
  // topic. A dialog's own handler of the key comes first. A Help button
  // without a handler of its own opens the program's help at that topic.
  virtual void OnHelpKey();

  // WM_COMMAND that no message map entry takes goes through the command
  // route (as a button click with that id would).
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  wxWindow* DlgWindow() const override { return const_cast<CDialog*>(this); }

 private:
  bool MakeWindow();

  UINT m_nIDTemplate;
  wxWindow* m_pParentWnd;
  HINSTANCE m_hResource;
  bool m_made = false;
  int m_nResult = 0;

  void OnCharHook(wxKeyEvent& event);
  void OnUnhandledButton(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};
