#pragma once
// The wizard pages' own controls: a read-only drop-down list whose open
// list grows to its widest item (the burner list), the disc kind list, and
// an edit whose text can be set without a change notification.

#include <string>
#include <vector>

#include <wx/odcombo.h>

#include "platform/WinTypes.h"

class wxTextCtrl;

namespace wvcd {

// A typed volume label as the disc keeps it: upper case, at most 32
// characters.
std::string DiscLabel(const std::string& typed);

class CAutoWidthComboBox : public wxOwnerDrawnComboBox {
 public:
  // Takes the place, number and tab position of control `id` of `page`
  // (made from the page's template); null when there is no such control.
  template <class T = CAutoWidthComboBox>
  static T* ReplaceDlgItem(wxWindow* page, int id) {
    auto* combo = new T;
    return Replace(combo, page, id) ? combo : nullptr;
  }

  // Entries with their item data.
  int AddItem(const std::string& text, LONG data);
  LONG GetItemData(int index) const;

  void ShowPopup() override;
  // The width the open list takes for the items it holds.
  int NeededDropWidth();

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;

 private:
  static bool Replace(CAutoWidthComboBox* combo, wxWindow* page, int id);
};

// The kinds of disc the wizard can make, each item's data its kind.
class CDiscKindComboBox : public CAutoWidthComboBox {
 public:
  // The kinds the installer allows, in their order; the first is selected.
  void FillKinds(int installerMedia);
  int GetKind() const;
  // Selects the entry of `kind`, else the first.
  void SelectKind(int kind);
  // The list opens at the control's own width.
  void ShowPopup() override { wxOwnerDrawnComboBox::ShowPopup(); }
};

// An edit of a page: SetTextQuiet changes its text without telling the
// page; typing posts WM_COMMAND (its number, 1) to the page once the first
// quiet text was set.
class CTextEdit {
 public:
  void Attach(wxWindow* page, int id, HWND pageWindow);
  void SetTextQuiet(const std::string& text);
  std::string GetText() const;
  wxTextCtrl* Control() const { return m_edit; }

 private:
  wxTextCtrl* m_edit = nullptr;
  HWND m_page = nullptr;
  int m_id = 0;
  bool m_notify = false;
};

}  // namespace wvcd
