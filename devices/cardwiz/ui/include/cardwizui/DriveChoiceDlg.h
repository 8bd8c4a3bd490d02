#pragma once
// Asks which of several cards or cameras is meant: their names in a
// drop-down list, the given one (else the last) chosen at the start.

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"

class CDriveChoiceDlg : public CDialog {
 public:
  explicit CDriveChoiceDlg(wxWindow* parent);

  std::vector<std::string> texts;
  int chosen = -1;  // into `texts`; -1: none yet

  BOOL OnInitDialog() override;
  void OnOK() override;
};
