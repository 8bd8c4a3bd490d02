/*
 * Joins plug-in code written for window handles and messages to wxWidgets dialogs. A wrapper,
 * IDialog or IKPIDialog, creates its dialog object on first use and links itself to it; the
 * dialog, CMyDialog or CKPIDialog, passes start-up, messages and control events back to the
 * wrapper. Control events arrive at vfnMessageProc as WM_COMMAND or WM_HSCROLL, and are held back
 * until the wrapper's OnInitDialog has returned. The wrapper's destructor breaks the link before
 * the window is ended. The remaining code checks entered numbers, paints and picks a colour, and
 * sets up controls.
 */
#include "kpibase/KPIDialog.h"

#include <algorithm>
#include <cstring>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "k32Comm/ColorChooser.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/SystemInfo.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DialogControls.h"
#include "res/kpirc.h"

namespace {

constexpr UINT kRangeMessage = res::kpirc::text::EnterNumber;
constexpr char kRangeFallback[] = "Please enter a number from %d to %d.";
constexpr int kRangeErrorCode = 1003;
// The two place numbers go into the message box record and tell which check refused the entry, the
// edit field's or the list's.
constexpr int kPlaceEditRange = 450;
constexpr int kPlaceComboRange = 471;
constexpr size_t kComboText = 259;

wxWindow* WindowOf(HWND hwnd) { return hwnd ? platform::ui::GetHandleWindow(hwnd) : nullptr; }

// A window that is not a MessageTarget has no handle, and the answer is null for it as for a null
// window.
HWND HandleOf(wxWindow* w) {
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(w);
  return target ? target->GetSafeHwnd() : nullptr;
}

// Asked before a dialog is run, so that a missing template ends in a plain failure value. A null
// module means the current resource module.
bool HasTemplate(HINSTANCE module, UINT templ) {
  return !platform::ResourceTemplateClass(module ? module : AfxGetResourceHandle(), templ).empty();
}

// "%d" of the text replaced by the numbers in turn. Nothing else of the
// text is read as a format.
std::string FormatRange(std::string text, int low, int high) {
  // Each pass replaces the first "%d" still left, so 1 and 100 turn "from %d to %d" into "from 1
  // to 100". A text with a single "%d" shows just the low number.
  for (int value : {low, high}) {
    const size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(value));
  }
  return text;
}

}  // namespace

// The receiver is copied into the handlers bound to the dialog and can be called as long as the
// dialog lives, so whatever it captures must last that long or be tested on each call.
void ForwardControlNotifications(wxWindow* dialog,
                                 std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> to) {
  auto command = [to](UINT code) {
    return [to, code](wxCommandEvent& e) {
      // Skipping lets the event go on to other handlers as well, whatever the receiver does with
      // it.
      e.Skip();
      // Packs the id into the low word and the code into the high word, as WM_COMMAND does: id 100
      // with CBN_SELCHANGE (1) gives 65636. Ids must therefore fit 16 bits. lParam is 0, so the
      // receiver has to find the control by its id.
      to(WM_COMMAND, MAKELONG(static_cast<WORD>(e.GetId()), static_cast<WORD>(code)), 0);
    };
  };
  dialog->Bind(wxEVT_BUTTON, command(BN_CLICKED));
  dialog->Bind(wxEVT_CHECKBOX, command(BN_CLICKED));
  dialog->Bind(wxEVT_RADIOBUTTON, command(BN_CLICKED));
  dialog->Bind(wxEVT_TEXT, command(EN_CHANGE));
  dialog->Bind(wxEVT_CHOICE, command(CBN_SELCHANGE));
  dialog->Bind(wxEVT_COMBOBOX, command(CBN_SELCHANGE));
  // lParam carries the control's id here, where Windows would pass the scroll control's handle,
  // and wParam carries no scroll code; the receiver reads the position from the slider.
  dialog->Bind(wxEVT_SLIDER, [to](wxCommandEvent& e) {
    e.Skip();
    to(WM_HSCROLL, 0, static_cast<LPARAM>(e.GetId()));
  });
}

// ---- IWnd ----------------------------------------------------------------------

namespace {

// Ends a window now. A plug-in's dialog must be gone before the plug-in
// library is unloaded, so a closed dialog is deleted at once rather than at
// the next idle time; a window still on the screen is destroyed the usual way.
void EndWindowNow(wxWindow* w) {
  if (!w) return;
  if (w->IsTopLevel() && !w->IsShown()) {
    delete w;
  } else {
    w->Destroy();
  }
}

}  // namespace

IWnd::~IWnd() { EndWindowNow(m_wnd.get()); }

BOOL IWnd::IsWindow() const { return m_wnd ? TRUE : FALSE; }

BOOL IWnd::DestroyWindow() {
  wxWindow* w = m_wnd.get();
  if (!w) return FALSE;
  // Cleared before the window is destroyed, so that calls arriving meanwhile find no window and
  // the destructor does not end it a second time.
  m_wnd = nullptr;
  return w->Destroy() ? TRUE : FALSE;
}

BOOL IWnd::IsWindowVisible() const { return m_wnd && m_wnd->IsShown() ? TRUE : FALSE; }

BOOL IWnd::MoveWindow(int x, int y, int width, int height) {
  if (!m_wnd) return FALSE;
  m_wnd->SetSize(x, y, width, height);
  return TRUE;
}

BOOL IWnd::MoveWindow(const RECT& r) { return MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Zero hides and other values simply show, including those that would minimise or maximise. The
// answer tells whether there is a window, not whether it was visible before.
BOOL IWnd::ShowWindow(int show) { return m_wnd ? (m_wnd->Show(show != 0), TRUE) : FALSE; }

BOOL IWnd::ClientToScreen(POINT* p) const {
  if (!m_wnd || !p) return FALSE;
  const wxPoint s = m_wnd->ClientToScreen(wxPoint(p->x, p->y));
  *p = POINT{s.x, s.y};
  return TRUE;
}

BOOL IWnd::ScreenToClient(POINT* p) const {
  if (!m_wnd || !p) return FALSE;
  const wxPoint c = m_wnd->ScreenToClient(wxPoint(p->x, p->y));
  *p = POINT{c.x, c.y};
  return TRUE;
}

BOOL IWnd::ClientToScreen(RECT* r) const {
  if (!r) return FALSE;
  // Both corners are converted into copies first, so a failure leaves the caller's rectangle as it
  // was.
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  if (!ClientToScreen(&a) || !ClientToScreen(&b)) return FALSE;
  *r = RECT{a.x, a.y, b.x, b.y};
  return TRUE;
}

BOOL IWnd::ScreenToClient(RECT* r) const {
  if (!r) return FALSE;
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  if (!ScreenToClient(&a) || !ScreenToClient(&b)) return FALSE;
  *r = RECT{a.x, a.y, b.x, b.y};
  return TRUE;
}

BOOL IWnd::SetFocus() { return m_wnd ? (m_wnd->SetFocus(), TRUE) : FALSE; }

HWND IWnd::GetHWnd() const { return m_wnd ? HandleOf(m_wnd.get()) : nullptr; }

// Ends the window held so far, so the new one must be a different window. From here on this object
// ends the new one too.
void IWnd::SetWindow(wxWindow* window) {
  EndWindowNow(m_wnd.get());
  m_wnd = window;
}

// ---- IDialog -------------------------------------------------------------------

IDialog::~IDialog() {
  // The base destructor ends the window after this one has run. Without the unlinking, messages
  // sent during that time would reach a wrapper that is already partly destroyed.
  if (m_pMyDialog && m_wnd) m_pMyDialog->SetCKDB(nullptr);
}

// m_pMyDialog keeps its old value after DestroyWindow, so it counts only while m_wnd is set. The
// item methods below go through here and answer FALSE or 0 once the dialog is gone.
CDialog* IDialog::Dialog() const { return m_wnd ? m_pMyDialog : nullptr; }

BOOL IDialog::Create(HINSTANCE module, UINT templ, HWND parent) {
  m_hModule = module;
  m_nTemplate = templ;
  if (!HasTemplate(module, templ)) return FALSE;
  if (!m_wnd) {
    m_pMyDialog = new CMyDialog(templ, WindowOf(parent), module);
    // The link has to exist before the dialog starts, because CMyDialog::OnInitDialog binds the
    // notifications only when it has a wrapper.
    m_pMyDialog->SetCKDB(this);
    m_wnd = m_pMyDialog;
  }
  return m_pMyDialog->Create(templ, WindowOf(parent));
}

INT_PTR IDialog::DoModal(HINSTANCE module, UINT templ, DWORD, HWND parent) {
  // With a dialog object already there, the module and template passed in are ignored and the
  // remembered ones are used.
  if (!m_wnd) {
    m_hModule = module;
    m_nTemplate = templ;
  }
  // A missing template answers 0, which a caller cannot tell from a dialog ended with 0.
  if (!HasTemplate(m_hModule, m_nTemplate)) return 0;
  if (!m_wnd) {
    m_pMyDialog = new CMyDialog(m_nTemplate, WindowOf(parent), m_hModule);
    m_pMyDialog->SetCKDB(this);
    m_wnd = m_pMyDialog;
  }
  return m_pMyDialog->DoModal();
}

BOOL IDialog::OnInitDialog() {
  m_hDlg = GetHWnd();
  return TRUE;
}

BOOL IDialog::EndDialog(int result) {
  CDialog* dlg = Dialog();
  if (!dlg) return TRUE;  // already gone
  dlg->EndDialog(result);
  return TRUE;
}

wxWindow* IDialog::GetDlgItem(int id) const { return Dialog() ? Dialog()->GetDlgItem(id) : nullptr; }

BOOL IDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  if (!Dialog() || !GetDlgItem(id)) return FALSE;
  Dialog()->SetDlgItemInt(id, value, isSigned);
  return TRUE;
}

UINT IDialog::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  if (!Dialog()) {
    // Tells a missing dialog from a field that really holds 0.
    if (translated) *translated = FALSE;
    return 0;
  }
  return Dialog()->GetDlgItemInt(id, translated, isSigned);
}

BOOL IDialog::SetDlgItemTextA(int id, const char* text) {
  if (!Dialog() || !GetDlgItem(id)) return FALSE;
  Dialog()->SetDlgItemText(id, text ? text : "");
  return TRUE;
}

UINT IDialog::GetDlgItemTextA(int id, char* buffer, int size) const {
  return Dialog() ? Dialog()->GetDlgItemText(id, buffer, size) : 0;
}

// Tests for the dialog alone, unlike the text and number setters, so TRUE does not prove that the
// button exists.
BOOL IDialog::CheckDlgButton(int id, UINT check) {
  if (!Dialog()) return FALSE;
  Dialog()->CheckDlgButton(id, check);
  return TRUE;
}

BOOL IDialog::CheckRadioButton(int first, int last, int check) {
  if (!Dialog()) return FALSE;
  Dialog()->CheckRadioButton(first, last, check);
  return TRUE;
}

int IDialog::GetCheckedRadioButton(int first, int last) const {
  return Dialog() ? Dialog()->GetCheckedRadioButton(first, last) : 0;
}

UINT IDialog::IsDlgButtonChecked(int id) const { return Dialog() ? Dialog()->IsDlgButtonChecked(id) : 0; }

// ---- IKPIDialog ----------------------------------------------------------------

IKPIDialog::IKPIDialog(CKPIPlugin* plugin, UINT templ) : m_pPlugin(plugin) { m_nTemplate = templ; }

IKPIDialog::~IKPIDialog() {
  if (m_pKPIDialog && m_wnd) m_pKPIDialog->SetCKIKpViewDB(nullptr);
}

CDialog* IKPIDialog::Dialog() const { return m_wnd ? m_pKPIDialog : nullptr; }

// Makes the dialog object without showing it, so that controls can be registered and options set
// before Create or DoModal. It does nothing while a dialog exists; after the window has gone, the
// next call starts a new object without the earlier registrations.
BOOL IKPIDialog::CreateDialogInstance() {
  if (m_wnd) return TRUE;
  m_pKPIDialog = new CKPIDialog(m_pPlugin, m_nTemplate, nullptr);
  m_pKPIDialog->SetCKIKpViewDB(this);
  m_pKPIDialog->SetRCInstance(m_hModule);
  m_pResize = m_pKPIDialog;
  m_wnd = m_pKPIDialog;
  return TRUE;
}

BOOL IKPIDialog::Create(HINSTANCE module, UINT templ, HWND parent) {
  // Stored before the object is made, since CreateDialogInstance hands m_hModule on as the
  // resource module.
  m_hModule = module;
  if (!CreateDialogInstance()) return 2;
  return m_pKPIDialog->Create(module, templ, WindowOf(parent));
}

INT_PTR IKPIDialog::DoModal(HINSTANCE module, UINT templ, DWORD param, HWND parent) {
  m_hModule = module;
  if (!CreateDialogInstance()) return 2;
  return m_pKPIDialog->DoModal(module, templ, param, WindowOf(parent));
}

// The view record is not read here, and the parameter passed on is 0.
INT_PTR IKPIDialog::RunPluginDialog(HINSTANCE module, UINT templ, tagKPVIEWPARAM*, HWND owner) {
  return DoModal(module, templ, 0, owner);
}

void IKPIDialog::EnableResizable(int enable) {
  if (CreateDialogInstance() && m_wnd) m_pResize->EnableRelayout(enable);
}

void IKPIDialog::vfnSetPaintByIKpViewDB(int paint) {
  if (CreateDialogInstance()) m_pKPIDialog->SetPaintByIKpViewDB(paint);
}

void IKPIDialog::RegisterCtrl(UINT id, LAYOUTSTYLE style) {
  if (CreateDialogInstance() && m_wnd) m_pResize->RegisterChildCtrl(id, static_cast<UINT>(style));
}

void IKPIDialog::RegisterCtrl(RECT* rect, LAYOUTSTYLE style) {
  if (CreateDialogInstance() && m_wnd) m_pResize->RegisterChildCtrl(rect, static_cast<UINT>(style));
}

void IKPIDialog::ModifyRegisterCtrl(UINT id, LAYOUTSTYLE style) {
  if (CreateDialogInstance() && m_wnd) m_pResize->ModifyChildCtrl(id, static_cast<UINT>(style));
}

void IKPIDialog::ModifyRegisterCtrl(RECT* rect, LAYOUTSTYLE style) {
  if (CreateDialogInstance() && m_wnd) m_pResize->ModifyChildCtrl(rect, static_cast<UINT>(style));
}

void IKPIDialog::ShowRangeError(int id, const RANGE& range, int place) {
  // Without a plug-in, or when it has no such string, the built-in English text is used.
  std::string text = m_pPlugin ? m_pPlugin->LoadRCString(kRangeMessage) : std::string();
  if (text.empty()) text = kRangeFallback;
  // Kept in a member because the record holds only a pointer to the text, which must stay valid
  // while the box is open.
  m_strMessage = FormatRange(text, range.low, range.high);
  SHOWMBPARAM mb{};
  mb.hwndOwner = GetHWnd();
  mb.style = MB_OK | MB_ICONEXCLAMATION;
  mb.text = m_strMessage.c_str();
  mb.fixed = 1;
  mb.number1 = KPI_MODULE_BASE;
  mb.number2 = kRangeErrorCode;
  mb.number3 = static_cast<DWORD>(place);
  c32ShowMb(&mb);
  // The dialog is looked up again after the box, and the focus goes to the refused control so that
  // the user can correct it.
  if (Dialog()) Dialog()->GotoDlgCtrl(id);
}

// Answers 1 and writes value when the number lies within the range, both ends included; otherwise
// value stays untouched. A missing control answers 0 without a message.
int IKPIDialog::CheckEditCtrl(int id, const RANGE& range, int* value, int showError) {
  wxWindow* control = GetDlgItem(id);
  if (!control) return 0;
  long long number = 0;
  // A sign is allowed for only when the range reaches below zero. The number is compared as long
  // long before it is narrowed, so an entry beyond the int range is refused instead of wrapping
  // round into it.
  const bool parsed = platform::ParseDlgInt(platform::GetControlText(control), range.low < 0, number);
  if (parsed && number >= range.low && number <= range.high) {
    if (value) *value = static_cast<int>(number);
    return 1;
  }
  if (showError) ShowRangeError(id, range, kPlaceEditRange);
  return 0;
}

// The number checked is the index of the chosen entry, not its text. With nothing chosen the index
// is -1, which a range from 0 refuses with the message.
int IKPIDialog::CheckComboCtrl(int id, const RANGE& range, int* value) {
  auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(id));
  if (!items) return 0;
  const int selection = items->GetSelection();
  if (selection >= range.low && selection <= range.high) {
    if (value) *value = selection;
    return 1;
  }
  ShowRangeError(id, range, kPlaceComboRange);
  return 0;
}

void IKPIDialog::InitComboString(int id, int firstString, int count, int select) {
  auto* items = dynamic_cast<wxItemContainer*>(GetDlgItem(id));
  if (!items) return;
  items->Clear();
  for (int i = 0; i < count; ++i) {
    // The strings must have consecutive ids: 200 with a count of 3 loads 200, 201 and 202.
    std::string text = m_pPlugin ? m_pPlugin->LoadRCString(static_cast<UINT>(firstString + i)) : "";
    if (text.size() > kComboText) text.resize(kComboText);
    items->Append(wxString::FromUTF8(text));
  }
  // A select outside the list, such as -1, makes no choice.
  if (select >= 0 && select < count) items->SetSelection(select);
}

void IKPIDialog::EnableOneEdit(int enable, int id1, int id2, int id3, int id4, int id5) {
  for (int id : {id1, id2, id3, id4, id5}) {
    // Ids of 0 or less mark unused places, so one call can serve fewer than five controls.
    if (id <= 0) continue;
    if (wxWindow* control = GetDlgItem(id)) control->Enable(enable != 0);
  }
}

// ---- CMyDialog -----------------------------------------------------------------

CMyDialog::CMyDialog(UINT nIDTemplate, wxWindow* pParent, HINSTANCE module)
    : CDialog(nIDTemplate, pParent, module) {}

BOOL CMyDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pWrapper) {
    ForwardControlNotifications(this, [this](UINT msg, WPARAM w, LPARAM l) {
      if (m_bInitialised && m_pWrapper)
        m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(w), static_cast<LONG>(l));
    });
    m_pWrapper->OnInitDialog();
    m_pWrapper->OnPostInitDialog();
    // Set last, so that the changes the wrapper makes while filling its controls do not come back
    // to it as notifications from the user.
    m_bInitialised = 1;
  }
  return TRUE;
}

// The dialog handles the message first and its result is what counts; the wrapper is told
// afterwards and cannot change the answer. It receives the parameters narrowed to UINT and LONG,
// so it must not take pointers from them.
LRESULT CMyDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CDialog::WindowProc(msg, wParam, lParam);
  if (m_bInitialised && m_pWrapper)
    m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(wParam), static_cast<LONG>(lParam));
  return result;
}

// ---- CKPIDialog ----------------------------------------------------------------

CKPIDialog::CKPIDialog() = default;
CKPIDialog::CKPIDialog(UINT nIDTemplate, wxWindow* pParent) : CResizeDlg(nIDTemplate, pParent) {}
CKPIDialog::CKPIDialog(CKPIPlugin* plugin) : m_pPlugin(plugin) {}
CKPIDialog::CKPIDialog(CKPIPlugin* plugin, UINT nIDTemplate, wxWindow* pParent)
    : CResizeDlg(nIDTemplate, pParent), m_pPlugin(plugin) {}

INT_PTR CKPIDialog::DoModal(HINSTANCE module, UINT templ, DWORD, wxWindow*) {
  SetRCInstance(module);
  // A template of 0 stands for the one given to the constructor. Without a template the answer is
  // 0 and no dialog runs.
  if (!HasTemplate(module, templ ? templ : GetTemplateId())) return 0;
  return CResizeDlg::DoModal();
}

BOOL CKPIDialog::Create(HINSTANCE module, UINT templ, wxWindow* parent) {
  SetRCInstance(module);
  if (!HasTemplate(module, templ)) return FALSE;
  HINSTANCE previous = AfxGetResourceHandle();
  // The template is looked up through the current resource module, so the plug-in's module takes
  // that place during creation and the previous one is put back whether or not creation succeeds.
  if (module) AfxSetResourceHandle(module);
  const BOOL made = CDialog::Create(templ, parent);
  if (module) AfxSetResourceHandle(previous);
  return made;
}

BOOL CKPIDialog::OnInitDialog() {
  CResizeDlg::OnInitDialog();
  if (!m_pWrapper) return FALSE;
  ForwardNotifications();
  // The wrapper's own answer is handed on, unlike in CMyDialog, which answers TRUE regardless.
  // Forwarding opens only once this call has returned.
  const BOOL result = m_pWrapper->OnInitDialog();
  m_bInitialised = 1;
  return result;
}

void CKPIDialog::ForwardNotifications() {
  ForwardControlNotifications(this, [this](UINT msg, WPARAM w, LPARAM l) {
    // Tested on each event, because the wrapper's destructor clears the link while the dialog and
    // its handlers may still exist.
    if (m_bInitialised && m_pWrapper)
      m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(w), static_cast<LONG>(l));
  });
}

void CKPIDialog::OnPostInitDialog() {
  CResizeDlg::OnPostInitDialog();
  if (m_pWrapper) m_pWrapper->OnPostInitDialog();
}

LRESULT CKPIDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CResizeDlg::WindowProc(msg, wParam, lParam);
  if (m_bInitialised && m_pWrapper)
    m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(wParam), static_cast<LONG>(lParam));
  return result;
}

void CKPIDialog::RegisterCtrl(CRelayoutControl* layout) {
  try {
    layout->RegisterAllCtrl(this, CRelayoutControl::LS_FixWHAlignLB);
  } catch (...) {
    // the dialog works on without relayout
  }
}

void CKPIDialog::OnPaint(wxDC& dc) {
  // Leaves the whole painting to the wrapper, which sees the message through WindowProc. Until
  // start-up is complete the dialog still paints itself.
  if (m_bInitialised && m_pWrapper && m_bPaintByWrapper) return;
  CResizeDlg::OnPaint(dc);
}

// ---- CColorBox -----------------------------------------------------------------

void CColorBox::OnInit(wxWindow* dialog, int placeholderId, COLORREF* colour, DSAIK32PCB* pcb) {
  m_bDisabled = 0;
  m_color.dialog = dialog;
  m_color.rect = RECT{};
  // The placeholder control only marks where the box goes: its rectangle is taken over and the
  // control is shrunk to nothing. Without one the rectangle stays empty, and Choose then finds no
  // click inside it.
  if (wxWindow* placeholder = dialog ? dialog->FindWindow(placeholderId) : nullptr) {
    const wxRect r = placeholder->GetRect();
    m_color.rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    placeholder->SetSize(0, 0, 0, 0);
  }
  m_color.colour = colour ? *colour : 0;
  m_color.callback = pcb ? pcb->pProcessCBFct : nullptr;
}

void CColorBox::OnInit(wxWindow* dialog, int placeholderId, unsigned char* rgb, DSAIK32PCB* pcb) {
  // The three bytes are red, green and blue in that order: 255, 128, 0 gives 0x0080FF. A local is
  // enough, because the other OnInit copies the value.
  COLORREF colour = rgb ? RGB(rgb[0], rgb[1], rgb[2]) : 0;
  OnInit(dialog, placeholderId, &colour, pcb);
}

void CColorBox::OnPaint(wxDC* dc) {
  if (!m_color.dialog) return;
  std::unique_ptr<wxClientDC> own;
  // Callers outside a paint event pass null and get a device context for the dialog's client area,
  // which lives until the end of this method.
  if (!dc) {
    own = std::make_unique<wxClientDC>(m_color.dialog);
    dc = own.get();
  }
  const RECT& r = m_color.rect;
  const wxColour fill(GetRValue(m_color.colour), GetGValue(m_color.colour), GetBValue(m_color.colour));
  dc->SetPen(*wxTRANSPARENT_PEN);
  dc->SetBrush(wxBrush(fill));
  dc->DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A sunken edge: dark above and left, light below and right.
  dc->SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  // The edge lies one pixel outside the rectangle, and DrawLine leaves out its end point, hence
  // the + 1. For 10, 10, 30, 20 the fill covers columns 10 to 29 and the edge takes columns 9 and
  // 30 and rows 9 and 20.
  dc->DrawLine(r.left - 1, r.bottom, r.left - 1, r.top - 1);
  dc->DrawLine(r.left - 1, r.top - 1, r.right + 1, r.top - 1);
  dc->SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc->DrawLine(r.right, r.top - 1, r.right, r.bottom);
  dc->DrawLine(r.left - 1, r.bottom, r.right + 1, r.bottom);
}

int CColorBox::Choose(LPARAM point, int extended) {
  if (m_bDisabled || !m_color.dialog) return 0;
  // The point holds two signed 16-bit client coordinates, so 0xFFFF means -1, left of or above the
  // client area, and not 65535.
  const int x = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(point)));
  const int y = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(point)));
  const RECT& r = m_color.rect;
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return 0;
  // The chooser works on a copy, so a cancelled choice leaves the shown colour alone.
  COLORREF colour = m_color.colour;
  int answer = 0;
  // The host's own chooser goes first and is told whether the extended form is wanted; the
  // library's chooser gets no such flag, so without a callback both mouse buttons act alike.
  if (m_color.callback) {
    answer = m_color.callback(KPICB_CHOOSE_COLOR, reinterpret_cast<INT_PTR>(HandleOf(m_color.dialog)),
                              extended, &colour);
  } else {
    answer = k32ChooseColor(HandleOf(m_color.dialog), &colour);
  }
  // Only a choice counts: -1 is the host's "cancelled".
  if (answer <= 0) return 0;
  m_color.colour = colour;
  // One pixel more on each side, so that the edge is repainted with the fill.
  m_color.dialog->RefreshRect(wxRect(r.left - 1, r.top - 1, r.right - r.left + 2, r.bottom - r.top + 2));
  return 1;
}

// Answers 1 only when a colour was chosen, and writes to the caller's colour only then; a click
// outside the box or a cancelled choice changes nothing.
int CColorBox::OnLButtonDown(LPARAM point, COLORREF* colour) {
  if (!Choose(point, 0)) return 0;
  if (colour) *colour = m_color.colour;
  return 1;
}

int CColorBox::OnLButtonDown(LPARAM point, unsigned char* rgb) {
  if (!Choose(point, 0)) return 0;
  if (rgb) {
    rgb[0] = GetRValue(m_color.colour);
    rgb[1] = GetGValue(m_color.colour);
    rgb[2] = GetBValue(m_color.colour);
  }
  return 1;
}

// The right button asks the host for the extended chooser, and otherwise works like the left one.
int CColorBox::OnRButtonDown(LPARAM point, COLORREF* colour) {
  if (!Choose(point, 1)) return 0;
  if (colour) *colour = m_color.colour;
  return 1;
}

int CColorBox::OnRButtonDown(LPARAM point, unsigned char* rgb) {
  if (!Choose(point, 1)) return 0;
  if (rgb) {
    rgb[0] = GetRValue(m_color.colour);
    rgb[1] = GetGValue(m_color.colour);
    rgb[2] = GetBValue(m_color.colour);
  }
  return 1;
}

// ---- free helpers ----------------------------------------------------------------

void MoveWindowToCenter(wxWindow* window) {
  if (!window) return;
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxSize size = window->GetSize();
  // On a 1920 x 1080 screen a 400 x 300 window goes to 760, 390. The window is also shown, even if
  // it was hidden before.
  window->Move((screen.width - size.x) / 2, (screen.height - size.y) / 2);
  window->Show();
}

void SetTrackEdit(wxWindow* track, wxWindow* spin, int low, int high, int page, int ticFrequency,
                  int pos) {
  if (auto* slider = dynamic_cast<wxSlider*>(track)) {
    // The range is set before the position, so that the position is judged by the new limits and
    // not by those of an earlier use.
    slider->SetRange(low, high);
    slider->SetPageSize(page);
    slider->SetTickFreq(ticFrequency);
    slider->SetValue(pos);
    slider->Refresh();
  }
  // The spin control gets only the low 16 bits, read as signed, while the slider gets the full
  // number. Both agree from -32768 to 32767; 40000 would reach the spin control as -25536.
  const int spinPos = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(static_cast<unsigned>(pos))));
  if (auto* button = dynamic_cast<wxSpinButton*>(spin)) {
    button->SetRange(low, high);
    button->SetValue(spinPos);
  } else if (auto* ctrl = dynamic_cast<wxSpinCtrl*>(spin)) {
    ctrl->SetRange(low, high);
    ctrl->SetValue(spinPos);
  }
}

BOOL GetWindowWH(wxWindow* window, int* width, int* height) {
  // Without a window both sizes are written as 0 and the answer is FALSE. Either pointer may be
  // null.
  const wxSize size = window ? window->GetSize() : wxSize(0, 0);
  if (width) *width = size.x;
  if (height) *height = size.y;
  return window ? TRUE : FALSE;
}

BOOL MyDoWindow(wxWindow* window, int show) {
  if (!window) return FALSE;
  window->Enable(show != 0);
  window->Show(show != 0);
  return TRUE;
}

// Ends a dialog and settles its results. On OK the destination buffers are kept; on cancel they go
// to ResetBuf0, the one at ppDest for a single object and otherwise the one of each entry in
// objects.
int MyEndDialog(CDialog* dialog, int ok, void** ppDest, int count, tagMultObj* objects) {
  if (ok) {
    if (dialog) dialog->EndDialog(IDOK);
  } else {
    if (count == 1) {
      ResetBuf0(ppDest);
    } else if (objects) {
      for (int i = 0; i < count; ++i) ResetBuf0(objects[i].ppDestBuf);
    }
    if (dialog) dialog->EndDialog(0);
  }
  // The object array is released on both ways out, so it must come from GlobalAlloc and the caller
  // must not use it afterwards.
  if (objects) GlobalFree(objects);
  return ok;
}

BOOL IsDesignTool() {
  char ini[MAX_PATH] = {};
  if (!k32GetKavloIniFileName(ini, sizeof ini)) return FALSE;
  // Only the lowest bit of the setting counts: 1 and 3 answer TRUE, 2 answers FALSE. A missing
  // entry reads as 0, so the answer is FALSE as it is without an ini file.
  return (GetPrivateProfileInt("Internal", "Debug", 0, ini) & 1) ? TRUE : FALSE;
}
