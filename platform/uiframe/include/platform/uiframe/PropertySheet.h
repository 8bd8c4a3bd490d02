#pragma once
// Property sheets and wizards made of numbered page templates.
//
// A page is made from its template when the sheet opens; it fills its
// controls in OnInitDialog, answers OnSetActive when shown and OnKillActive
// before it is left (FALSE keeps it: a refused page), and OnApply for OK and
// Apply. In wizard mode the sheet shows Back, Next and Finish: Next asks
// OnKillActive then OnWizardNext (0: the next page, -1: stay, a template
// number: that page), Back asks OnWizardBack likewise, Finish asks
// OnKillActive then OnWizardFinish and ends with ID_WIZFINISH.
//
// Page objects belong to the caller and may be destroyed before or after the
// sheet; the sheet owns only the page windows.

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"
#include "platform/uiframe/DialogControls.h"

class wxBookCtrlBase;
class wxButton;
class wxPanel;
class CPropertySheet;

constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;

// A page has a HWND once its window exists: WM_COMMAND sent to it goes to
// its message map, then (unless taken) through its command map.
class CPropertyPage : public CCmdTarget, public CDialogControls, public platform::ui::MessageTarget {
 public:
  // `caption` null: the template number. `lib` null: the default library.
  explicit CPropertyPage(UINT nIDTemplate, LPCSTR caption = nullptr, HINSTANCE lib = nullptr);
  ~CPropertyPage() override;

  virtual BOOL OnInitDialog();  // fills the controls (UpdateData(FALSE))
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive();  // reads and checks the controls (UpdateData(TRUE))
  virtual void OnOK() {}
  virtual void OnCancel() {}
  virtual BOOL OnApply();  // OnOK, TRUE
  virtual LRESULT OnWizardNext() { return 0; }
  virtual LRESULT OnWizardBack() { return 0; }
  virtual BOOL OnWizardFinish() { return TRUE; }

  // Marks the page changed: the sheet enables Apply.
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_bModified; }

  UINT GetTemplateId() const { return m_nIDTemplate; }
  const std::string& GetCaption() const { return m_strCaption; }
  wxPanel* GetPageWindow() const { return m_panel.get(); }
  CPropertySheet* GetSheet() const { return m_sheet; }

  // Makes the page's window inside `parent` (once); FALSE when the template
  // cannot be loaded.
  BOOL CreatePage(wxWindow* parent);

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  wxWindow* DlgWindow() const override;

 private:
  friend class CPropertySheet;
  UINT m_nIDTemplate;
  std::string m_strCaption;
  HINSTANCE m_hResource;
  wxWeakRef<wxPanel> m_panel;
  CPropertySheet* m_sheet = nullptr;
  BOOL m_bModified = FALSE;
};

class CPropertySheet : public wxDialog, public CCmdTarget, public platform::ui::MessageTarget {
 public:
  explicit CPropertySheet(LPCSTR caption = nullptr, wxWindow* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const { return GetPage(m_active); }
  int GetActiveIndex() const { return m_active; }
  // Leaves the active page (when it agrees) for page `index`.
  BOOL SetActivePage(int index);

  void SetWizardMode() { m_wizard = true; }
  // Adds a Help button (IDHELP, 9) after Cancel; it and the help key send
  // command 9 to the sheet's command map. Before DoModal.
  void SetHelpButton() { m_help = true; }
  bool IsWizard() const { return m_wizard; }
  void SetWizardButtons(DWORD flags);
  DWORD GetWizardButtons() const { return m_wizButtons; }

  // IDOK or IDCANCEL; ID_WIZFINISH or IDCANCEL for a wizard; -1 when a page
  // template cannot be loaded.
  virtual INT_PTR DoModal();
  // Acts as the button would when pressed (PSBTN_*); FALSE when the button
  // is missing or disabled.
  BOOL PressButton(int button);
  void EndDialog(int result);
  int GetResult() const { return m_nResult; }
  // F1: the sheet's Help button, or the program's help at the active page's
  // topic. A sheet's own handler of the key comes first.
  virtual void OnHelpKey();

 protected:
  // Called once the sheet, its buttons and every page are made, before the
  // first page is shown.
  virtual void OnSheetCreated() {}

 private:
  void OnCharHook(wxKeyEvent& event);
  wxDECLARE_EVENT_TABLE();
  bool Build();
  void Activate(int index);
  int IndexOfTemplate(LRESULT templateId) const;
  void OnButton(wxCommandEvent& event);
  void OnOK();
  void OnApplyNow();
  void OnCancel();
  void OnBack();
  void OnNext();
  void OnFinish();
  wxButton* Button(int id) const;

  std::vector<CPropertyPage*> m_pages;
  std::string m_strCaption;
  wxWindow* m_pParentWnd;
  wxBookCtrlBase* m_book = nullptr;
  int m_active = -1;
  UINT m_startPage;
  bool m_wizard = false;
  bool m_built = false;
  bool m_help = false;
  DWORD m_wizButtons = 0;
  int m_nResult = 0;
};
