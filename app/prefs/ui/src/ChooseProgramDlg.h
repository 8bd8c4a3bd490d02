#pragma once
// The program chooser: the desktop's applications by their program names;
// Browse adds a program file chosen by hand.

#include <vector>

#include "platform/uiframe/Dialog.h"
#include "prefs/PageServices.h"
#include "prefs/ProgramList.h"

class wxListCtrl;

namespace prefsui {

class CChooseProgramDlg : public CDialog {
 public:
  CChooseProgramDlg(wxWindow* parent, prefs::ProgramPair& pair);

  static constexpr int IDC_LIST = 701;
  static constexpr int IDC_BROWSE = 581;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // Adds the entry's item unless its name is empty or already shown; the
  // item's index, or -1.
  long AddItem(const prefs::PROGRAMENTRY& entry);
  void Browse();
  void UpdateOk();

  prefs::ProgramPair& m_pair;
  std::vector<prefs::PROGRAMENTRY> m_list;
  wxListCtrl* m_view = nullptr;
};

}  // namespace prefsui
