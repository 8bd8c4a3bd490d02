#pragma once
// The dialog in which the user orders the report view's columns and
// chooses which are shown. The first line never moves.

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "browserlist/ColumnSet.h"

class wxCheckListBox;
class wxButton;
class wxTimer;

class CColumnChooserDlg : public wxDialog {
 public:
  explicit CColumnChooserDlg(wxWindow* parent);
  ~CColumnChooserDlg() override;
  void SetColumns(const std::vector<std::string>& titles, const std::vector<uint32_t>& order);
  const std::vector<uint32_t>& GetOrder() const { return model_.Order(); }

  // Ids of the dialog's controls, which is built in code (no resource
  // table names them).
  static constexpr int kIdText = 601;
  static constexpr int kIdList = 701;
  static constexpr int kIdUp = 581;
  static constexpr int kIdDown = 582;

 private:
  void Fill(int select);
  void UpdateButtons();
  void CopyChecks();
  void Move(bool up);

  std::vector<std::string> titles_;
  browserui::CColumnChooserModel model_;
  wxCheckListBox* list_;
  wxButton* up_;
  wxButton* down_;
  wxTimer* timer_;
};
