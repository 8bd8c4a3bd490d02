#pragma once
// Controls of a dialog or page addressed by their numbers, the notifications
// they send (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE, ...) and data exchange
// between controls and members (DDX/DDV).
//
// A text, number, check or selection is read and written the same way for
// whatever control carries it: edits and combo boxes by their text, static
// texts, buttons and group boxes by their label, spin controls by number.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/WinTypes.h"

class wxWindow;
class CCmdTarget;

// Notification codes (WM_COMMAND high word, WM_NOTIFY codes).
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr UINT NM_SLIDERCHANGE = static_cast<UINT>(-1500);  // slider moved (WM_HSCROLL)
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);       // spin moved

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;

namespace platform {

// The control with this number inside `parent` (any depth), or null.
wxWindow* FindDlgItem(wxWindow* parent, int id);
// The same inside the window behind a handle (a live target of this process
// that has a window), for code that holds only the handle of a page.
wxWindow* FindDlgItem(HWND window, int id);
// SetControlText of that control; false when there is none.
bool SetDlgItemText(HWND window, int id, const std::string& text);

// Text of a control: edit/combo value, label otherwise ("" when missing).
std::string GetControlText(wxWindow* control);
// Sets it; edits notify EN_CHANGE as a typed change would.
bool SetControlText(wxWindow* control, const std::string& text);

// Limits what the user can put into an edit to `maxChars` characters, a
// multi-line edit too (the toolkit limits single-line ones only): what goes
// past the limit is dropped at the caret, as a typed or pasted excess is.
void LimitEditText(wxWindow* control, unsigned long maxChars);

// Number parsing of GetDlgItemInt: blanks around, an optional sign when
// `isSigned`, decimal digits only, within the 32-bit range.
bool ParseDlgInt(const std::string& text, bool isSigned, long long& value);

// Check state of a check box or radio button (BST_*).
UINT GetCheckState(wxWindow* control);
bool SetCheckState(wxWindow* control, UINT state);

// Sends the notification the control sends when the user changes it
// (used by tests and scripts that set controls as a user would).
void NotifyControlChanged(wxWindow* control);

}  // namespace platform

// Thrown by CDataExchange::Fail; UpdateData catches it.
struct CUserException {};

// One data exchange pass between a window's controls and members.
class CDataExchange {
 public:
  CDataExchange(wxWindow* window, BOOL saveAndValidate)
      : m_pDlgWnd(window), m_bSaveAndValidate(saveAndValidate) {}
  // The control that later DDV checks and Fail refer to.
  wxWindow* PrepareCtrl(int id);
  // Focuses the last prepared control (selecting its text) and throws.
  [[noreturn]] void Fail();

  wxWindow* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  int m_idLastControl = 0;
};

void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Whole number; a text that is not one shows a message and fails.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Index of the checked button of the radio group that starts at `id` (-1: none).
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_Slider(CDataExchange* pDX, int id, int& value);
// Range and length checks, on saving only: a message, then Fail.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);

// The control-number half of a dialog or page: access by number, control
// notifications and UpdateData. Mixed into CDialog and CPropertyPage.
class CDialogControls {
 public:
  virtual ~CDialogControls() = default;

  wxWindow* GetDlgItem(int id) const;
  void SetDlgItemText(int id, LPCSTR text);
  std::string GetDlgItemText(int id) const;
  UINT GetDlgItemText(int id, LPSTR buf, int cchMax) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  // Checks `check` and unchecks the other radio buttons first..last.
  void CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  void EnableDlgItem(int id, BOOL enable);
  // Focuses the control (selecting an edit's whole text).
  void GotoDlgCtrl(int id);

  // A handler for notification `code` of control `id`; a button's
  // BN_CLICKED without one goes to the command map as a command.
  void OnControl(UINT id, UINT code, std::function<void()> fn);

  // Exchanges data between controls and members through DoDataExchange;
  // FALSE when a check failed (the control is focused, nothing closed).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX) {}
  // Control that the last failed UpdateData focused (0: none).
  int GetFailedControl() const { return m_failedControl; }

 protected:
  virtual wxWindow* DlgWindow() const = 0;
  // Binds the notifications of the window's controls; `button` gets button
  // clicks first (answers true when it took the click).
  void HookControls(wxWindow* window, CCmdTarget* commands, std::function<bool(int id)> button);

 private:
  std::map<std::pair<UINT, UINT>, std::function<void()>> m_controls;
  int m_failedControl = 0;
};
