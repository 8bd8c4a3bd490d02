#pragma once
// The tree-of-pages preferences dialog: page titles in a tree beside the
// selected page. Every page answers two requests: validate (0 when all its
// fields are good, else the number of the first bad control, which it has
// already reported) and apply. OK validates every page in order; the first
// refusal selects that page, focuses the control and keeps the dialog open.
// Only when all agree is every page applied and the dialog ended with IDOK.

#include <vector>

#include <wx/dialog.h>

#include "platform/uiframe/PropertySheet.h"

class wxSimplebook;
class wxTreeCtrl;

class CPreferencePage : public CPropertyPage {
 public:
  using CPropertyPage::CPropertyPage;
  // 0, or the control number of the first bad field. The default reads the
  // controls back (UpdateData(TRUE)).
  virtual UINT Validate();
  // Writes the page's controls into what it edits; the default calls OnOK.
  virtual BOOL Apply();
};

class CTreePreferenceDialog : public wxDialog, public platform::ui::MessageTarget {
 public:
  explicit CTreePreferenceDialog(wxWindow* parent = nullptr, LPCSTR caption = nullptr);
  ~CTreePreferenceDialog() override;

  // Adds a page under `parentIndex` (-1: at the top); answers its index.
  int AddPage(CPreferencePage* page, int parentIndex = -1);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPreferencePage* GetPage(int index) const;
  int GetActiveIndex() const { return m_active; }
  BOOL SelectPage(int index);

  // IDOK or IDCANCEL; -1 when a page template cannot be loaded.
  INT_PTR DoModal(int startPage = 0);
  // What OK does; TRUE when the dialog ended.
  BOOL ValidateAndApply();

 private:
  bool Build();
  struct Entry {
    CPreferencePage* page;
    int parent;
    void* item;  // tree item id
  };
  std::vector<Entry> m_pages;
  std::string m_strCaption;
  wxWindow* m_pParentWnd;
  wxTreeCtrl* m_tree = nullptr;
  wxSimplebook* m_book = nullptr;
  int m_active = -1;
  bool m_built = false;
  bool m_selecting = false;
};
