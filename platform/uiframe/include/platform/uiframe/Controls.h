#pragma once
// Thin handles over the controls of a dialog or page, reached by number, with
// the operations the system's code calls on them. A handle does not own its
// control; over a missing control or one of another kind every operation
// does nothing and answers the failure value (-1, 0, "" or FALSE).
//
//   CComboBox intent(this, 672);
//   intent.AddString("Perceptual");
//   intent.SetCurSel(0);

#include <string>

#include "platform/WinTypes.h"

class wxWindow;
class wxItemContainer;
class wxSpinButton;
class wxTextCtrl;
class wxSlider;
class wxGauge;
class wxBookCtrlBase;
class wxDatePickerCtrl;
class wxListCtrl;
class wxTreeCtrl;
class CDialogControls;

constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

// Combo boxes (editable or drop-down lists) and list boxes.
class CComboBox {
 public:
  CComboBox(const CDialogControls* dlg, int id);
  explicit CComboBox(wxWindow* control);
  bool IsValid() const { return m_items != nullptr; }
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(int index);  // answers the count left, CB_ERR for a bad index
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears; answers CB_ERR for a bad index
  std::string GetLBText(int index) const;
  int FindStringExact(int start, LPCSTR text) const;  // case-insensitive, CB_ERR when none
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;

 protected:
  wxWindow* m_window = nullptr;
  wxItemContainer* m_items = nullptr;
};

class CListBox : public CComboBox {
 public:
  using CComboBox::CComboBox;
  int GetSel(int index) const;  // selected state of an item of a multi-selection list
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  std::string GetText(int index) const { return GetLBText(index); }
};

// A spin button, optionally with a buddy edit that shows its position.
class CSpinButtonCtrl {
 public:
  CSpinButtonCtrl(const CDialogControls* dlg, int id);
  bool IsValid() const { return m_spin != nullptr; }
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Position; with a buddy the number shown in it, with the high word
  // non-zero (as the system's spin answers) when that text is no number in range.
  int SetPos(int pos);
  DWORD GetPos() const;
  // Ties edit `buddyId` to the spin: moving the spin writes its position there.
  void SetBuddy(const CDialogControls* dlg, int buddyId);

 private:
  wxSpinButton* m_spin = nullptr;
  wxTextCtrl* m_buddy = nullptr;
};

class CSliderCtrl {
 public:
  CSliderCtrl(const CDialogControls* dlg, int id);
  bool IsValid() const { return m_slider != nullptr; }
  void SetRange(int minPos, int maxPos);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;

 private:
  wxSlider* m_slider = nullptr;
};

class CProgressCtrl {
 public:
  CProgressCtrl(const CDialogControls* dlg, int id);
  // The progress bar with this number in the window behind a handle.
  CProgressCtrl(HWND window, int id);
  bool IsValid() const { return m_gauge != nullptr; }
  void SetRange32(int lower, int upper);
  int SetPos(int pos);  // answers the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();

 private:
  wxGauge* m_gauge = nullptr;
  int m_lower = 0;
  int m_step = 10;
};

// Tabs (a notebook whose pages the code fills or leaves empty).
class CTabCtrl {
 public:
  CTabCtrl(const CDialogControls* dlg, int id);
  bool IsValid() const { return m_book != nullptr; }
  int InsertItem(int index, LPCSTR text);  // adds an empty page
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // answers the previous selection or -1
  BOOL DeleteAllItems();

 private:
  wxBookCtrlBase* m_book = nullptr;
};

class CDateTimeCtrl {
 public:
  CDateTimeCtrl(const CDialogControls* dlg, int id);
  bool IsValid() const { return m_picker != nullptr; }
  BOOL GetTime(SYSTEMTIME& time) const;
  BOOL SetTime(const SYSTEMTIME& time);

 private:
  wxDatePickerCtrl* m_picker = nullptr;
};

// List view in report mode: rows of texts with an item number each.
class CListCtrl {
 public:
  CListCtrl(const CDialogControls* dlg, int id);
  explicit CListCtrl(wxWindow* control);
  bool IsValid() const { return m_list != nullptr; }
  int InsertColumn(int col, LPCSTR heading, int width = 100);
  int InsertItem(int index, LPCSTR text);
  BOOL SetItemText(int item, int sub, LPCSTR text);
  std::string GetItemText(int item, int sub) const;
  int GetItemCount() const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  // Next selected item after `start` (-1: from the start), -1 when none.
  int GetNextSelected(int start = -1) const;
  UINT GetSelectedCount() const;
  BOOL SetSelected(int item, BOOL select = TRUE);
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL EnsureVisible(int item);

 private:
  wxListCtrl* m_list = nullptr;
};

// Tree view; items are opaque handles (null: none).
using HTREEITEM = void*;
constexpr HTREEITEM TVI_ROOT = nullptr;

class CTreeCtrl {
 public:
  CTreeCtrl(const CDialogControls* dlg, int id);
  explicit CTreeCtrl(wxWindow* control);
  bool IsValid() const { return m_tree != nullptr; }
  // Appends under `parent` (TVI_ROOT: a top-level item; the control's
  // hidden root is made on first use).
  HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT);
  HTREEITEM GetRootItem() const;  // first top-level item
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;  // null for top-level items
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM item);
  std::string GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCSTR text);
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL Expand(HTREEITEM item, BOOL expand = TRUE);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();

 private:
  wxTreeCtrl* m_tree = nullptr;
};
