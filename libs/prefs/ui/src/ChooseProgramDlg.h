#pragma once
// The program chooser: the desktop's applications by their program names;
// Browse adds a program file chosen by hand.

#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "prefs/PageServices.h"
#include "prefs/ProgramList.h"
#include "res/Vmb_Res.h"

class wxImageList;
class wxListCtrl;

namespace prefsui {

class CChooseProgramDlg : public CDialog {
 public:
  CChooseProgramDlg(wxWindow* parent, prefs::ProgramPair& pair);
  ~CChooseProgramDlg() override;

  static constexpr int IDC_LIST = res::Vmb_Res::ChooseProgramDialog::ChooseProgramThatList;
  static constexpr int IDC_BROWSE = res::Vmb_Res::ChooseProgramDialog::BrowseButton;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // Adds the entry's item with its icon unless its name is empty or already
  // shown, or its program is missing; the item's index, or -1.
  long AddItem(const prefs::PROGRAMENTRY& entry, const std::string& icon);
  void Browse();
  void UpdateOk();

  prefs::ProgramPair& m_pair;
  std::vector<prefs::PROGRAMENTRY> m_list;
  std::vector<std::string> m_icons;
  std::unique_ptr<wxImageList> m_images;  // the view's small icons
  wxListCtrl* m_view = nullptr;
};

}  // namespace prefsui
