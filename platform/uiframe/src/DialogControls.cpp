/*
 * Gives dialogs Win32-style access to their wx controls by id, and moves values between controls
 * and variables. UpdateData runs DoDataExchange with a CDataExchange whose flag sets the
 * direction; the DDX functions copy each value and the DDV functions check it. A failed check
 * shows a message, focuses the control and throws, and UpdateData turns that into FALSE.
 * HookControls handles the other path: it translates wx events into id and notification code pairs
 * and calls the handlers stored by OnControl.
 */
#include "platform/uiframe/DialogControls.h"

#include <charconv>
#include <climits>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

#include "platform/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/CmdTarget.h"

namespace platform {

wxWindow* FindDlgItem(wxWindow* parent, int id) {
  // wxID_ANY is the wildcard id and names no particular control, so it finds nothing.
  if (!parent || id == wxID_ANY) return nullptr;
  return parent->FindWindow(id);
}

wxWindow* FindDlgItem(HWND window, int id) { return FindDlgItem(ui::GetHandleWindow(window), id); }

bool SetDlgItemText(HWND window, int id, const std::string& text) {
  return SetControlText(FindDlgItem(window, id), text);
}

std::string GetControlText(wxWindow* control) {
  if (!control) return {};
  // Combo boxes are choices too on some ports: their text comes first.
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) return std::to_string(spin->GetValue());
  if (auto* entry = dynamic_cast<wxTextEntry*>(control)) return entry->GetValue().ToStdString(wxConvUTF8);
  if (auto* choice = dynamic_cast<wxChoice*>(control))
    return choice->GetStringSelection().ToStdString(wxConvUTF8);
  return control->GetLabel().ToStdString(wxConvUTF8);
}

// Returns false when there is no control, when a spin control gets text that is no 32-bit number,
// or when a choice has no such entry. The old value then stays.
bool SetControlText(wxWindow* control, const std::string& text) {
  if (!control) return false;
  const wxString value = wxString::FromUTF8(text);
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) {
    long long v = 0;
    if (!ParseDlgInt(text, true, v)) return false;
    spin->SetValue(static_cast<int>(v));
    return true;
  }
  if (auto* entry = dynamic_cast<wxTextEntry*>(control)) {
    entry->SetValue(value);  // sends the change notification, as typing does
    return true;
  }
  if (auto* choice = dynamic_cast<wxChoice*>(control)) return choice->SetStringSelection(value);
  control->SetLabel(value);
  return true;
}

namespace {
// Hung on the edit as its client object; its presence also tells LimitEditText that the handler is
// already bound.
struct EditLimit : wxClientData {
  explicit EditLimit(unsigned long n) : chars(n) {}
  unsigned long chars;
};
}  // namespace

void LimitEditText(wxWindow* control, unsigned long maxChars) {
  auto* edit = dynamic_cast<wxTextCtrl*>(control);
  // SetMaxLength works for single-line entries only, so multi-line edits get their limit from the
  // event handler below.
  if (!edit || !edit->IsMultiLine()) {
    if (auto* entry = dynamic_cast<wxTextEntry*>(control)) entry->SetMaxLength(maxChars);
    return;
  }
  if (auto* limit = dynamic_cast<EditLimit*>(edit->GetClientObject())) {
    limit->chars = maxChars;  // a new limit for the same edit
    return;
  }
  edit->SetClientObject(new EditLimit(maxChars));  // owned by the control
  // Trims after the fact, taking out the text just before the caret because that is what was
  // inserted last. With a limit of 10, pasting 3 characters at position 5 of a full edit gives
  // length 13 and caret 8; excess is 3, so characters 5 to 7 go and the caret returns to 5.
  edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
    event.Skip();
    const auto* limit = dynamic_cast<EditLimit*>(edit->GetClientObject());
    const wxString text = edit->GetValue();
    // The limit is read from the record at each event, so a changed limit takes effect without a
    // new binding.
    if (!limit || text.length() <= limit->chars) return;
    const long length = static_cast<long>(text.length());
    const long excess = length - static_cast<long>(limit->chars);
    long caret = edit->GetInsertionPoint();
    // With fewer characters before the caret than must go, the end of the text is cut instead.
    if (caret < excess || caret > length) caret = length;
    // ChangeValue sends no text event; SetValue would enter this handler again.
    edit->ChangeValue(text.substr(0, static_cast<size_t>(caret - excess)) + text.substr(static_cast<size_t>(caret)));
    edit->SetInsertionPoint(caret - excess);
    wxBell();
  });
}

// Accepts one whole number with optional blanks around it and an optional sign. On failure value
// is left untouched, so callers must look at the result first.
bool ParseDlgInt(const std::string& text, bool isSigned, long long& value) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  size_t e = text.find_last_not_of(" \t");
  std::string_view s(text.data() + b, e - b + 1);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    // An unsigned field refuses any minus sign, even in -0, but allows a plus.
    if (s[0] == '-' && !isSigned) return false;
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  unsigned long long magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // The digits must reach the end of the text, so 12a is refused although 12 parses. A second sign
  // fails as well, because an unsigned from_chars takes none.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (isSigned) {
    // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not.
    // Comparing magnitudes before applying the sign avoids overflow.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
  } else if (magnitude > UINT_MAX) {
    return false;
  }
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

UINT GetCheckState(wxWindow* control) {
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
    switch (check->Get3StateValue()) {
      case wxCHK_CHECKED: return BST_CHECKED;
      case wxCHK_UNDETERMINED: return BST_INDETERMINATE;
      default: return BST_UNCHECKED;
    }
  }
  if (auto* radio = dynamic_cast<wxRadioButton*>(control)) return radio->GetValue() ? BST_CHECKED : BST_UNCHECKED;
  if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) return toggle->GetValue() ? BST_CHECKED : BST_UNCHECKED;
  // A missing control or one that cannot be checked counts as unchecked.
  return BST_UNCHECKED;
}

bool SetCheckState(wxWindow* control, UINT state) {
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
    if (check->Is3State()) {
      // Through the three-state setter, so that a box leaves its mixed look.
      check->Set3StateValue(state == BST_INDETERMINATE ? wxCHK_UNDETERMINED
                            : state != BST_UNCHECKED   ? wxCHK_CHECKED
                                                       : wxCHK_UNCHECKED);
    } else {
      // A two-state box has no mixed look, so BST_INDETERMINATE checks it like any other nonzero
      // state.
      check->SetValue(state != BST_UNCHECKED);
    }
    return true;
  }
  if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
    radio->SetValue(state != BST_UNCHECKED);
    return true;
  }
  if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) {
    toggle->SetValue(state != BST_UNCHECKED);
    return true;
  }
  return false;
}

// Sends the event a user's action would have caused, since setting a check box or a selection from
// code sends none. Text controls fall through and get nothing here; SetControlText already
// notifies for them.
void NotifyControlChanged(wxWindow* control) {
  if (!control) return;
  wxEventType type = wxEVT_NULL;
  int value = 0;
  wxString text;
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
    type = wxEVT_CHECKBOX;
    value = check->Get3StateValue();
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
    type = wxEVT_RADIOBUTTON;
    // The combo test has to come before the choice test, since a combo box that is also a choice
    // would otherwise send the wrong event type.
    value = radio->GetValue();
  } else if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    type = wxEVT_COMBOBOX;
    value = combo->GetSelection();
    text = combo->GetValue();
  } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    type = wxEVT_CHOICE;
    value = choice->GetSelection();
    text = choice->GetStringSelection();
  } else if (auto* list = dynamic_cast<wxListBox*>(control)) {
    type = wxEVT_LISTBOX;
    value = list->GetSelection();
  } else if (auto* slider = dynamic_cast<wxSlider*>(control)) {
    type = wxEVT_SLIDER;
    value = slider->GetValue();
  } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) {
    type = wxEVT_SPINCTRL;
    value = spin->GetValue();
  } else if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) {
    type = wxEVT_TOGGLEBUTTON;
    value = toggle->GetValue();
  } else if (dynamic_cast<wxButton*>(control)) {
    type = wxEVT_BUTTON;
  }
  if (type == wxEVT_NULL) return;
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  event.SetInt(value);
  event.SetString(text);
  // A command event climbs to the parent windows, so handlers that HookControls bound on the
  // dialog receive it too.
  control->GetEventHandler()->ProcessEvent(event);
}

namespace {

void ShowExchangeMessage(const std::string& text) {
  MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The radio buttons of the group that starts at `first`.
std::vector<wxRadioButton*> RadioGroup(wxWindow* first) {
  // Collects radio buttons from the parent's child list in creation order. Other controls in
  // between are skipped, and the next button with wxRB_GROUP ends the group. If the first control
  // is missing or no radio button, the group is empty.
  std::vector<wxRadioButton*> group;
  auto* start = dynamic_cast<wxRadioButton*>(first);
  if (!start || !first->GetParent()) return group;
  const wxWindowList& siblings = first->GetParent()->GetChildren();
  bool inGroup = false;
  for (wxWindow* w : siblings) {
    if (w == first) {
      inGroup = true;
      group.push_back(start);
      continue;
    }
    if (!inGroup) continue;
    auto* radio = dynamic_cast<wxRadioButton*>(w);
    if (!radio) continue;
    if (radio->HasFlag(wxRB_GROUP)) break;
    group.push_back(radio);
  }
  return group;
}

}  // namespace
}  // namespace platform

wxWindow* CDataExchange::PrepareCtrl(int id) {
  // Remembered so that a later Fail, perhaps from a DDV function that gets only the value, knows
  // which control to focus.
  m_idLastControl = id;
  return platform::FindDlgItem(m_pDlgWnd, id);
}

void CDataExchange::Fail() {
  if (wxWindow* control = platform::FindDlgItem(m_pDlgWnd, m_idLastControl)) {
    control->SetFocus();
    if (auto* entry = dynamic_cast<wxTextEntry*>(control)) entry->SelectAll();
  }
  // The exception leaves DoDataExchange at once, so code after a Fail call does not run and later
  // controls are not read. Variables filled earlier in the same exchange keep their new values.
  throw CUserException{};
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  wxWindow* control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = platform::GetControlText(control);
  } else {
    platform::SetControlText(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  wxWindow* control = pDX->PrepareCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    platform::SetControlText(control, std::to_string(value));
    return;
  }
  long long v = 0;
  // A missing control reads as empty text, which is no number, and so fails too. The variable is
  // written only after a successful parse.
  if (!platform::ParseDlgInt(platform::GetControlText(control), true, v)) {
    platform::ShowExchangeMessage("Please enter an integer.");
    pDX->Fail();
  }
  value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  wxWindow* control = pDX->PrepareCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    platform::SetControlText(control, std::to_string(value));
    return;
  }
  long long v = 0;
  // Zero passes this check despite the wording of the message; a minus sign does not.
  if (!platform::ParseDlgInt(platform::GetControlText(control), false, v)) {
    platform::ShowExchangeMessage("Please enter a positive integer.");
    pDX->Fail();
  }
  value = static_cast<UINT>(v);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  wxWindow* control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(platform::GetCheckState(control));
  } else {
    platform::SetCheckState(control, static_cast<UINT>(value));
  }
}

// Maps a radio group to the zero-based position of the checked button, with id naming the first
// one. Checking the third button of a group gives 2.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  const std::vector<wxRadioButton*> group = platform::RadioGroup(pDX->PrepareCtrl(id));
  if (pDX->m_bSaveAndValidate) {
    // Stays -1 when no button is checked.
    value = -1;
    for (size_t i = 0; i < group.size(); ++i) {
      if (group[i]->GetValue()) value = static_cast<int>(i);
    }
  } else {
    for (size_t i = 0; i < group.size(); ++i) {
      // Setting one button clears the rest of its group. A value that matches no position, such as
      // -1, leaves the buttons as they are.
      if (static_cast<int>(i) == value) group[i]->SetValue(true);
    }
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  auto* items = dynamic_cast<wxItemContainer*>(pDX->PrepareCtrl(id));
  if (!items) return;
  if (pDX->m_bSaveAndValidate) {
    index = items->GetSelection();
  } else {
    // An index that the list does not have clears the selection.
    items->SetSelection(index >= 0 && static_cast<unsigned>(index) < items->GetCount() ? index
                                                                                       : wxNOT_FOUND);
  }
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) { DDX_Text(pDX, id, value); }

// List boxes are item containers as well, so the combo box version serves them unchanged.
void DDX_LBIndex(CDataExchange* pDX, int id, int& index) { DDX_CBIndex(pDX, id, index); }

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
  auto* slider = dynamic_cast<wxSlider*>(pDX->PrepareCtrl(id));
  if (!slider) return;
  if (pDX->m_bSaveAndValidate) {
    value = slider->GetValue();
  } else {
    slider->SetValue(value);
  }
}

// Checks only on the way from control to variable. It must follow the DDX call of the same
// control, since Fail focuses the control prepared last.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  platform::ShowExchangeMessage("Please enter an integer between " + std::to_string(minVal) +
                                " and " + std::to_string(maxVal) + ".");
  pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  platform::ShowExchangeMessage("Please enter an integer between " + std::to_string(minVal) +
                                " and " + std::to_string(maxVal) + ".");
  pDX->Fail();
}

// Works in both directions: when loading it puts a limit on the control, and when saving it checks
// the length. Either way it uses the control last prepared, so it belongs straight after that
// control's DDX call.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
  wxWindow* control = platform::FindDlgItem(pDX->m_pDlgWnd, pDX->m_idLastControl);
  if (!pDX->m_bSaveAndValidate) {
    platform::LimitEditText(control, static_cast<unsigned long>(maxChars));
    return;
  }
  // Counts characters and not UTF-8 bytes, so an é, two bytes long, counts as one.
  if (static_cast<int>(wxString::FromUTF8(value).length()) <= maxChars) return;
  platform::ShowExchangeMessage("Enter no more than " + std::to_string(maxChars) + " characters.");
  pDX->Fail();
}

// ---- CDialogControls -------------------------------------------------------

wxWindow* CDialogControls::GetDlgItem(int id) const { return platform::FindDlgItem(DlgWindow(), id); }

void CDialogControls::SetDlgItemText(int id, LPCSTR text) {
  platform::SetControlText(GetDlgItem(id), text ? text : "");
}

std::string CDialogControls::GetDlgItemText(int id) const {
  return platform::GetControlText(GetDlgItem(id));
}

UINT CDialogControls::GetDlgItemText(int id, LPSTR buf, int cchMax) const {
  return static_cast<UINT>(platform::res::CopyTextToBuffer(GetDlgItemText(id), buf, cchMax));
}

void CDialogControls::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  const std::string text =
      isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  platform::SetControlText(GetDlgItem(id), text);
}

// Returns 0 on failure, which a real 0 also gives, so only translated tells them apart. A signed
// -1 comes back as 4294967295 and must be cast to int.
UINT CDialogControls::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  long long v = 0;
  const bool ok = GetDlgItem(id) && platform::ParseDlgInt(GetDlgItemText(id), isSigned != FALSE, v);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? static_cast<UINT>(v) : 0;
}

void CDialogControls::CheckDlgButton(int id, UINT check) {
  platform::SetCheckState(GetDlgItem(id), check);
}

UINT CDialogControls::IsDlgButtonChecked(int id) const {
  return platform::GetCheckState(GetDlgItem(id));
}

// The ids from first to last must be consecutive numbers of one group. The chosen button is set
// last, after the others are cleared.
void CDialogControls::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    if (id != check) platform::SetCheckState(GetDlgItem(id), BST_UNCHECKED);
  }
  platform::SetCheckState(GetDlgItem(check), BST_CHECKED);
}

int CDialogControls::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id) {
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  // Zero means that no button in the range is checked.
  return 0;
}

void CDialogControls::EnableDlgItem(int id, BOOL enable) {
  if (wxWindow* w = GetDlgItem(id)) w->Enable(enable != FALSE);
}

void CDialogControls::GotoDlgCtrl(int id) {
  if (wxWindow* w = GetDlgItem(id)) {
    w->SetFocus();
    if (auto* entry = dynamic_cast<wxTextEntry*>(w)) entry->SelectAll();
  }
}

void CDialogControls::OnControl(UINT id, UINT code, std::function<void()> fn) {
  // One handler is kept for each id and code pair, and registering again replaces the earlier one.
  m_controls[{id, code}] = std::move(fn);
}

// TRUE reads the controls into variables and validates; FALSE fills the controls. On failure the
// id of the last control prepared is kept in m_failedControl, which success resets to 0.
BOOL CDialogControls::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(DlgWindow(), saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    m_failedControl = dx.m_idLastControl;
    return FALSE;
  }
  m_failedControl = 0;
  return TRUE;
}

// Events climb from the controls to this window, so one binding per event type covers them all.
// The handlers capture this object and commands, and both must live as long as the window can
// deliver events.
void CDialogControls::HookControls(wxWindow* window, CCmdTarget* commands,
                                   std::function<bool(int id)> button) {
  // Tries the registered handler first and then, for clicks only, the command routing. Handling an
  // event stops it; skipping passes it on to other handlers.
  auto notify = [this, commands](wxEvent& event, UINT code, bool asCommand) {
    const UINT id = static_cast<UINT>(event.GetId());
    auto it = m_controls.find({id, code});
    if (it != m_controls.end()) {
      std::function<void()> fn = it->second;  // the handler may add handlers
      fn();
      return;
    }
    if (asCommand && commands && commands->OnCmdMsg(id, CN_COMMAND, nullptr)) return;
    event.Skip();
  };
  window->Bind(wxEVT_BUTTON, [notify, button](wxCommandEvent& e) {
    // The button callback goes before registered handlers, so an id it accepts, such as IDOK in a
    // dialog, never reaches them.
    if (button && button(e.GetId())) return;
    notify(e, BN_CLICKED, true);
  });
  window->Bind(wxEVT_CHECKBOX, [notify](wxCommandEvent& e) { notify(e, BN_CLICKED, true); });
  window->Bind(wxEVT_TOGGLEBUTTON, [notify](wxCommandEvent& e) { notify(e, BN_CLICKED, true); });
  window->Bind(wxEVT_RADIOBUTTON, [notify](wxCommandEvent& e) { notify(e, BN_CLICKED, true); });
  window->Bind(wxEVT_TEXT, [notify](wxCommandEvent& e) {
    // Plain edits and combo boxes share one wx text event, so the sender decides which Windows
    // code applies.
    notify(e, dynamic_cast<wxComboBox*>(e.GetEventObject()) ? CBN_EDITCHANGE : EN_CHANGE, false);
  });
  window->Bind(wxEVT_CHOICE, [notify](wxCommandEvent& e) { notify(e, CBN_SELCHANGE, false); });
  window->Bind(wxEVT_COMBOBOX, [notify](wxCommandEvent& e) { notify(e, CBN_SELCHANGE, false); });
  window->Bind(wxEVT_LISTBOX, [notify](wxCommandEvent& e) { notify(e, LBN_SELCHANGE, false); });
  window->Bind(wxEVT_LISTBOX_DCLICK, [notify](wxCommandEvent& e) { notify(e, LBN_DBLCLK, false); });
  window->Bind(wxEVT_SLIDER, [notify](wxCommandEvent& e) { notify(e, NM_SLIDERCHANGE, false); });
  window->Bind(wxEVT_SPIN, [notify](wxSpinEvent& e) { notify(e, UDN_DELTAPOS, false); });
  window->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [notify](wxBookCtrlEvent& e) { notify(e, TCN_SELCHANGE, false); });
  // Selecting and deselecting share one code, so moving the selection from one row to another can
  // call the handler twice.
  window->Bind(wxEVT_LIST_ITEM_SELECTED, [notify](wxListEvent& e) { notify(e, LVN_ITEMCHANGED, false); });
  window->Bind(wxEVT_LIST_ITEM_DESELECTED, [notify](wxListEvent& e) { notify(e, LVN_ITEMCHANGED, false); });
  window->Bind(wxEVT_TREE_SEL_CHANGED, [notify](wxTreeEvent& e) { notify(e, TVN_SELCHANGED, false); });
  window->Bind(wxEVT_DATE_CHANGED, [notify](wxDateEvent& e) { notify(e, DTN_DATETIMECHANGE, false); });
}
