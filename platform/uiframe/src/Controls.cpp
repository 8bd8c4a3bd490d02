/*
 * Wraps wx controls in small handle classes that answer like the Windows common controls. A
 * constructor looks the control up by dialog and id and casts it to the wx type it needs; a
 * missing control or one of another type leaves a null pointer, and the methods then return an
 * error or neutral value. Data that wx does not keep in the needed form, such as a progress bar's
 * lower bound or a tree item's number, is attached to the control itself. Text passes in and out
 * as UTF-8.
 */
#include "platform/uiframe/Controls.h"

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "platform/uiframe/DialogControls.h"

namespace {

// The dynamic_cast turns a control of the wrong class into null, so the wrappers need only one
// null test for both a missing and a mismatched control.
template <class T>
T* ControlOf(const CDialogControls* dlg, int id) {
  return dlg ? dynamic_cast<T*>(dlg->GetDlgItem(id)) : nullptr;
}

wxString Wx(LPCSTR text) { return wxString::FromUTF8(text ? text : ""); }

}  // namespace

// ---- combo and list boxes ---------------------------------------------------

CComboBox::CComboBox(const CDialogControls* dlg, int id)
    : CComboBox(dlg ? dlg->GetDlgItem(id) : nullptr) {}

// Choices, combo boxes and list boxes all implement wxItemContainer, so one pointer serves the
// item methods of each. The plain window is kept as well for calls that need the concrete class.
CComboBox::CComboBox(wxWindow* control)
    : m_window(control), m_items(dynamic_cast<wxItemContainer*>(control)) {}

int CComboBox::AddString(LPCSTR text) { return m_items ? m_items->Append(Wx(text)) : CB_ERR; }

// A negative index appends. An index equal to the count is still valid and inserts after the last
// item; anything larger is refused.
int CComboBox::InsertString(int index, LPCSTR text) {
  if (!m_items) return CB_ERR;
  if (index < 0) return AddString(text);
  if (static_cast<unsigned>(index) > m_items->GetCount()) return CB_ERR;
  return m_items->Insert(Wx(text), static_cast<unsigned>(index));
}

int CComboBox::DeleteString(int index) {
  if (!m_items || index < 0 || static_cast<unsigned>(index) >= m_items->GetCount()) return CB_ERR;
  m_items->Delete(static_cast<unsigned>(index));
  // The result is the number of items left, not the index that was removed.
  return static_cast<int>(m_items->GetCount());
}

void CComboBox::ResetContent() {
  if (m_items) m_items->Clear();
}

int CComboBox::GetCount() const { return m_items ? static_cast<int>(m_items->GetCount()) : CB_ERR; }

int CComboBox::GetCurSel() const { return m_items ? m_items->GetSelection() : CB_ERR; }

int CComboBox::SetCurSel(int index) {
  if (!m_items) return CB_ERR;
  // A negative index clears the selection and still returns CB_ERR, so that result does not by
  // itself mean that nothing changed.
  if (index < 0) {
    m_items->SetSelection(wxNOT_FOUND);
    return CB_ERR;
  }
  if (static_cast<unsigned>(index) >= m_items->GetCount()) return CB_ERR;
  m_items->SetSelection(index);
  return index;
}

std::string CComboBox::GetLBText(int index) const {
  if (!m_items || index < 0 || static_cast<unsigned>(index) >= m_items->GetCount()) return {};
  return m_items->GetString(static_cast<unsigned>(index)).ToStdString(wxConvUTF8);
}

// Compares whole strings without regard to case. A start of -1 searches from the first item.
int CComboBox::FindStringExact(int start, LPCSTR text) const {
  if (!m_items) return CB_ERR;
  const wxString wanted = Wx(text);
  const int count = static_cast<int>(m_items->GetCount());
  // Searches after `start` and wraps around, as the system's boxes do.
  for (int n = 0; n < count; ++n) {
    // With 4 items and a start of 2 the order is 3, 0, 1, 2, so the start item itself is tested
    // last. Adding count keeps the sum from going negative when start is -1.
    const int i = (start + 1 + n + count) % count;
    if (m_items->GetString(static_cast<unsigned>(i)).IsSameAs(wanted, false)) return i;
  }
  return CB_ERR;
}

// The number is stored in the pointer slot of the item as it is; it is never dereferenced or freed
// here.
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  if (!m_items || index < 0 || static_cast<unsigned>(index) >= m_items->GetCount()) return CB_ERR;
  m_items->SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(data));
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  // Reading untyped data from a container that has never been given any trips a wx check, hence
  // the test before the read. Such items report 0, which looks the same as a stored 0.
  if (!m_items || index < 0 || static_cast<unsigned>(index) >= m_items->GetCount() ||
      !m_items->HasClientUntypedData())
    return 0;
  return reinterpret_cast<DWORD_PTR>(m_items->GetClientData(static_cast<unsigned>(index)));
}

// Selection of single items needs wxListBox itself, so these three methods cast the window again
// and return LB_ERR for other item containers.
int CListBox::GetSel(int index) const {
  auto* list = dynamic_cast<wxListBox*>(m_window);
  if (!list || index < 0 || static_cast<unsigned>(index) >= list->GetCount()) return LB_ERR;
  return list->IsSelected(index) ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
  auto* list = dynamic_cast<wxListBox*>(m_window);
  if (!list || index >= static_cast<int>(list->GetCount())) return LB_ERR;
  // A negative index applies the change to every item in the list.
  if (index < 0) {
    for (unsigned i = 0; i < list->GetCount(); ++i) list->SetSelection(static_cast<int>(i), select != FALSE);
  } else {
    list->SetSelection(index, select != FALSE);
  }
  return 0;
}

int CListBox::GetSelCount() const {
  auto* list = dynamic_cast<wxListBox*>(m_window);
  if (!list) return LB_ERR;
  wxArrayInt selections;
  return list->GetSelections(selections);
}

// ---- spin, slider, progress --------------------------------------------------

CSpinButtonCtrl::CSpinButtonCtrl(const CDialogControls* dlg, int id)
    : m_spin(ControlOf<wxSpinButton>(dlg, id)) {}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
  // Callers may pass the bounds in either order, as Windows up-down controls allow; wx expects the
  // smaller one first.
  if (m_spin) m_spin->SetRange(std::min(lower, upper), std::max(lower, upper));
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  lower = m_spin ? m_spin->GetMin() : 0;
  upper = m_spin ? m_spin->GetMax() : 0;
}

int CSpinButtonCtrl::SetPos(int pos) {
  if (!m_spin) return 0;
  const int old = m_spin->GetValue();
  m_spin->SetValue(pos);
  // Reads the value back from the control instead of using pos, so the buddy shows what the
  // control accepted. ChangeValue sends no text event, so handlers for typing do not run.
  if (m_buddy) m_buddy->ChangeValue(std::to_string(m_spin->GetValue()));
  return old;
}

// The position is in the low word and the high word is an error flag, nonzero on failure. Only 16
// bits survive: -5 comes back as 65531 in the low word and has to be read as a signed short.
DWORD CSpinButtonCtrl::GetPos() const {
  if (!m_spin) return MAKELONG(0, 1);
  if (!m_buddy) return MAKELONG(static_cast<WORD>(m_spin->GetValue()), 0);
  long long v = 0;
  // The buddy's text wins over the spin value because the user may have typed into it. Text that
  // is no number or is out of range falls back to the spin value with the error flag set.
  const bool ok = platform::ParseDlgInt(m_buddy->GetValue().ToStdString(), true, v) &&
                  v >= m_spin->GetMin() && v <= m_spin->GetMax();
  return ok ? MAKELONG(static_cast<WORD>(v), 0) : MAKELONG(static_cast<WORD>(m_spin->GetValue()), 1);
}

// Links the edit to the spin button in both directions: the edit's present number seeds the spin
// value here, and each later spin event writes the value back into the edit.
void CSpinButtonCtrl::SetBuddy(const CDialogControls* dlg, int buddyId) {
  m_buddy = ControlOf<wxTextCtrl>(dlg, buddyId);
  if (!m_spin || !m_buddy) return;
  // Local copies let the handler capture the two controls and not this wrapper, which may be gone
  // when the event arrives.
  wxTextCtrl* buddy = m_buddy;
  wxSpinButton* spin = m_spin;
  long long v = 0;
  if (platform::ParseDlgInt(buddy->GetValue().ToStdString(), true, v)) spin->SetValue(static_cast<int>(v));
  spin->Bind(wxEVT_SPIN, [buddy, spin](wxSpinEvent& e) {
    // SetValue sends a text event, unlike the ChangeValue in SetPos, so a click on the arrows
    // reaches the edit's change handlers as typing would.
    buddy->SetValue(std::to_string(spin->GetValue()));
    // Skipping lets the event travel on to handlers bound on the dialog, which then find the buddy
    // already updated.
    e.Skip();
  });
}

CSliderCtrl::CSliderCtrl(const CDialogControls* dlg, int id) : m_slider(ControlOf<wxSlider>(dlg, id)) {}

void CSliderCtrl::SetRange(int minPos, int maxPos) {
  if (m_slider) m_slider->SetRange(std::min(minPos, maxPos), std::max(minPos, maxPos));
}
int CSliderCtrl::GetRangeMin() const { return m_slider ? m_slider->GetMin() : 0; }
int CSliderCtrl::GetRangeMax() const { return m_slider ? m_slider->GetMax() : 0; }
void CSliderCtrl::SetPos(int pos) {
  // The clamp relies on the minimum not being above the maximum, which SetRange keeps by sorting
  // its arguments.
  if (m_slider) m_slider->SetValue(std::clamp(pos, m_slider->GetMin(), m_slider->GetMax()));
}
int CSliderCtrl::GetPos() const { return m_slider ? m_slider->GetValue() : 0; }

namespace {
// The lower bound and step of a progress bar, kept on the control itself
// (handles are short-lived).
struct GaugeInfo : wxClientData {
  int lower = 0;
  int step = 10;
};
// Creates the record on first use, so a bar that was never configured has lower bound 0 and step
// 10. The gauge's client object slot belongs to this record; storing another object there would
// lose the bound and the step.
GaugeInfo& InfoOf(wxGauge* gauge) {
  auto* info = dynamic_cast<GaugeInfo*>(gauge->GetClientObject());
  if (!info) {
    info = new GaugeInfo;  // owned by the control
    gauge->SetClientObject(info);
  }
  return *info;
}
}  // namespace

CProgressCtrl::CProgressCtrl(const CDialogControls* dlg, int id) : m_gauge(ControlOf<wxGauge>(dlg, id)) {}
CProgressCtrl::CProgressCtrl(HWND window, int id) : m_gauge(dynamic_cast<wxGauge*>(platform::FindDlgItem(window, id))) {}

// A wx gauge counts from 0, so the lower bound is kept aside and only the width goes to the
// control. For 50 to 150 the gauge runs 0 to 100; SetPos(80) stores 30 and GetPos adds 50 to give
// 80 again. An empty or reversed range is ignored.
void CProgressCtrl::SetRange32(int lower, int upper) {
  if (!m_gauge || upper <= lower) return;
  InfoOf(m_gauge).lower = lower;
  m_gauge->SetRange(upper - lower);
}

int CProgressCtrl::SetPos(int pos) {
  if (!m_gauge) return 0;
  const int old = GetPos();
  const int lower = InfoOf(m_gauge).lower;
  // Positions outside the range stop at the nearer end. OffsetPos inherits this, since it goes
  // through here.
  m_gauge->SetValue(std::clamp(pos - lower, 0, m_gauge->GetRange()));
  return old;
}

int CProgressCtrl::GetPos() const {
  return m_gauge ? m_gauge->GetValue() + InfoOf(m_gauge).lower : 0;
}

int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int CProgressCtrl::SetStep(int step) {
  if (!m_gauge) return 0;
  const int old = InfoOf(m_gauge).step;
  InfoOf(m_gauge).step = step;
  return old;
}

int CProgressCtrl::StepIt() {
  if (!m_gauge) return 0;
  // Stepping past the end wraps to the start, as the system's bar does.
  const int lower = InfoOf(m_gauge).lower;
  int next = GetPos() + InfoOf(m_gauge).step;
  // With a range of 0 to 100, a position of 95 and a step of 10, next is 105 and 105 % 101 gives
  // 4. The modulus is the range plus one because both ends are valid positions.
  if (next > lower + m_gauge->GetRange()) next = lower + (next - lower) % (m_gauge->GetRange() + 1);
  return SetPos(next);
}

// ---- tabs and dates ------------------------------------------------------------

CTabCtrl::CTabCtrl(const CDialogControls* dlg, int id) : m_book(ControlOf<wxBookCtrlBase>(dlg, id)) {}

// A wx book needs a window for each tab, so an empty panel is added as the page. An index outside
// 0 to the page count appends, and the index really used is returned.
int CTabCtrl::InsertItem(int index, LPCSTR text) {
  if (!m_book) return -1;
  const int count = static_cast<int>(m_book->GetPageCount());
  if (index < 0 || index > count) index = count;
  m_book->InsertPage(static_cast<size_t>(index), new wxPanel(m_book), Wx(text));
  return index;
}

int CTabCtrl::GetItemCount() const { return m_book ? static_cast<int>(m_book->GetPageCount()) : 0; }
int CTabCtrl::GetCurSel() const { return m_book ? m_book->GetSelection() : -1; }

int CTabCtrl::SetCurSel(int index) {
  if (!m_book || index < 0 || index >= GetItemCount()) return -1;
  // ChangeSelection returns the previous page and sends no page-change events, so selecting a tab
  // from code does not run the TCN_SELCHANGE handlers.
  return m_book->ChangeSelection(static_cast<size_t>(index));
}

BOOL CTabCtrl::DeleteAllItems() { return m_book && m_book->DeleteAllPages(); }

CDateTimeCtrl::CDateTimeCtrl(const CDialogControls* dlg, int id)
    : m_picker(ControlOf<wxDatePickerCtrl>(dlg, id)) {}

BOOL CDateTimeCtrl::GetTime(SYSTEMTIME& time) const {
  if (!m_picker) return FALSE;
  const wxDateTime d = m_picker->GetValue();
  if (!d.IsValid()) return FALSE;
  // wx counts months from 0 and SYSTEMTIME from 1, hence the added one. Both count weekdays from
  // Sunday as 0.
  time = SYSTEMTIME{static_cast<WORD>(d.GetYear()), static_cast<WORD>(d.GetMonth() + 1),
                    static_cast<WORD>(d.GetWeekDay()), static_cast<WORD>(d.GetDay()),
                    static_cast<WORD>(d.GetHour()), static_cast<WORD>(d.GetMinute()),
                    static_cast<WORD>(d.GetSecond()), static_cast<WORD>(d.GetMillisecond())};
  return TRUE;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME& t) {
  // The month is tested first because it becomes an enum value for the day count. The day is then
  // checked against that month and year, so 29 February 2023 is refused since the month has 28
  // days.
  if (!m_picker || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(t.wMonth - 1), t.wYear))
    return FALSE;
  // Only the date is passed on; the time of day and the weekday in the structure are ignored.
  m_picker->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(t.wDay),
                                static_cast<wxDateTime::Month>(t.wMonth - 1), static_cast<int>(t.wYear)));
  return TRUE;
}

// ---- list view -----------------------------------------------------------------

CListCtrl::CListCtrl(const CDialogControls* dlg, int id) : m_list(ControlOf<wxListCtrl>(dlg, id)) {}
CListCtrl::CListCtrl(wxWindow* control) : m_list(dynamic_cast<wxListCtrl*>(control)) {}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int width) {
  return m_list ? static_cast<int>(m_list->InsertColumn(col, Wx(heading), wxLIST_FORMAT_LEFT, width)) : -1;
}

int CListCtrl::InsertItem(int index, LPCSTR text) {
  if (!m_list) return -1;
  // An index outside the list means append.
  if (index < 0 || index > m_list->GetItemCount()) index = m_list->GetItemCount();
  return static_cast<int>(m_list->InsertItem(index, Wx(text)));
}

BOOL CListCtrl::SetItemText(int item, int sub, LPCSTR text) {
  // Column 0 is accepted even when the control reports no columns, as in list modes that have
  // none; higher ones must exist.
  if (!m_list || item < 0 || item >= m_list->GetItemCount() || sub < 0 ||
      (sub > 0 && sub >= m_list->GetColumnCount()))
    return FALSE;
  return m_list->SetItem(item, sub, Wx(text));
}

std::string CListCtrl::GetItemText(int item, int sub) const {
  if (!m_list || item < 0 || item >= m_list->GetItemCount() || sub < 0 ||
      (sub > 0 && sub >= m_list->GetColumnCount()))
    return {};
  return m_list->GetItemText(item, sub).ToStdString(wxConvUTF8);
}

int CListCtrl::GetItemCount() const { return m_list ? m_list->GetItemCount() : 0; }

BOOL CListCtrl::DeleteItem(int item) {
  return m_list && item >= 0 && item < m_list->GetItemCount() && m_list->DeleteItem(item);
}

BOOL CListCtrl::DeleteAllItems() { return m_list && m_list->DeleteAllItems(); }

// The search begins after start, so passing -1 finds the first selected item and passing each
// result back walks the selection until -1 is returned.
int CListCtrl::GetNextSelected(int start) const {
  return m_list ? static_cast<int>(m_list->GetNextItem(start, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

UINT CListCtrl::GetSelectedCount() const { return m_list ? static_cast<UINT>(m_list->GetSelectedItemCount()) : 0; }

BOOL CListCtrl::SetSelected(int item, BOOL select) {
  if (!m_list || item < 0 || item >= m_list->GetItemCount()) return FALSE;
  // The mask limits the change to the selected bit, so focus and other states stay as they are.
  return m_list->SetItemState(item, select ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  if (!m_list || item < 0 || item >= m_list->GetItemCount()) return FALSE;
  return m_list->SetItemPtrData(item, static_cast<wxUIntPtr>(data));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  if (!m_list || item < 0 || item >= m_list->GetItemCount()) return 0;
  return static_cast<DWORD_PTR>(m_list->GetItemData(item));
}

BOOL CListCtrl::EnsureVisible(int item) {
  return m_list && item >= 0 && item < m_list->GetItemCount() && m_list->EnsureVisible(item);
}

// ---- tree view -----------------------------------------------------------------

namespace {
// A wx tree stores only objects derived from wxTreeItemData, so the plain number is boxed in one.
struct TreeData : wxTreeItemData {
  explicit TreeData(DWORD_PTR v) : value(v) {}
  DWORD_PTR value;
};
wxTreeItemId Id(HTREEITEM h) { return wxTreeItemId(h); }
}  // namespace

CTreeCtrl::CTreeCtrl(const CDialogControls* dlg, int id) : m_tree(ControlOf<wxTreeCtrl>(dlg, id)) {}
CTreeCtrl::CTreeCtrl(wxWindow* control) : m_tree(dynamic_cast<wxTreeCtrl*>(control)) {}

// TVI_ROOT asks for a top-level item, of which Windows allows several, while a wx tree has a
// single root. The wx root is therefore made an invisible parent for them.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent) {
  if (!m_tree) return nullptr;
  if (parent != TVI_ROOT) return m_tree->AppendItem(Id(parent), Wx(text)).GetID();
  // Top-level items hang under the control's own root, which stays hidden.
  if (!m_tree->HasFlag(wxTR_HIDE_ROOT)) {
    if (m_tree->GetRootItem().IsOk()) m_tree->DeleteAllItems();
    m_tree->SetWindowStyleFlag(m_tree->GetWindowStyleFlag() | wxTR_HIDE_ROOT);
  }
  wxTreeItemId root = m_tree->GetRootItem();
  if (!root.IsOk()) root = m_tree->AddRoot("");
  return m_tree->AppendItem(root, Wx(text)).GetID();
}

// With a hidden root the first top-level item is returned in its place, so callers never receive
// the invisible one from here.
HTREEITEM CTreeCtrl::GetRootItem() const {
  if (!m_tree || !m_tree->GetRootItem().IsOk()) return nullptr;
  if (!m_tree->HasFlag(wxTR_HIDE_ROOT)) return m_tree->GetRootItem().GetID();
  return GetChildItem(m_tree->GetRootItem().GetID());
}

// wx gives an invalid id when there is no child, and its GetID is null, which ends a caller's walk
// over the tree.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  if (!m_tree || !item) return nullptr;
  wxTreeItemIdValue cookie;
  return m_tree->GetFirstChild(Id(item), cookie).GetID();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return m_tree && item ? m_tree->GetNextSibling(Id(item)).GetID() : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  if (!m_tree || !item) return nullptr;
  wxTreeItemId parent = m_tree->GetItemParent(Id(item));
  // A top-level item must look parentless, so the hidden root is reported as null.
  if (parent == m_tree->GetRootItem() && m_tree->HasFlag(wxTR_HIDE_ROOT)) return nullptr;
  return parent.GetID();
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return m_tree ? m_tree->GetSelection().GetID() : nullptr; }

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  if (!m_tree) return FALSE;
  if (item) {
    m_tree->SelectItem(Id(item));
  } else {
    // A null item clears the selection.
    m_tree->UnselectAll();
  }
  return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  return m_tree && item ? m_tree->GetItemText(Id(item)).ToStdString(wxConvUTF8) : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  if (!m_tree || !item) return FALSE;
  m_tree->SetItemText(Id(item), Wx(text));
  return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  if (!m_tree || !item) return FALSE;
  m_tree->SetItemData(Id(item), new TreeData(data));  // owned by the control
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  if (!m_tree || !item) return 0;
  // Items without boxed data, such as those nobody has called SetItemData on, yield 0.
  auto* data = dynamic_cast<TreeData*>(m_tree->GetItemData(Id(item)));
  return data ? data->value : 0;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, BOOL expand) {
  if (!m_tree || !item) return FALSE;
  if (expand) {
    m_tree->Expand(Id(item));
  } else {
    m_tree->Collapse(Id(item));
  }
  return TRUE;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  if (!m_tree || !item) return FALSE;
  m_tree->Delete(Id(item));
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  if (!m_tree) return FALSE;
  m_tree->DeleteAllItems();
  return TRUE;
}
