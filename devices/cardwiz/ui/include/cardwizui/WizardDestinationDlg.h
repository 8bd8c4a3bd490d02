#pragma once
// Where the pictures go when they go into a folder of the user's (template
// 1012): the folder the program showed (rule 4) or a folder named in 1092
// (rule 3), which must not be blank.

#include <string>

#include "platform/uiframe/Dialog.h"

class CWizardDestinationDlg : public CDialog {
 public:
  explicit CWizardDestinationDlg(wxWindow* parent);

  std::string specifiedFolder;  // at most 256 characters
  int rule = 3;                 // 3: the named folder, 4: the current one
  int useCurrentFolder = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void ChooseNamed();
};
