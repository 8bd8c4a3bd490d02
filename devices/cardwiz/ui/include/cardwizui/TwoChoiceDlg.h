#pragma once
// How a new dated folder is named (template 1013): by the date only or by
// the date and time (the radio group from 1093), and whether a comment
// follows (check box 1095).

#include "platform/uiframe/Dialog.h"

class CTwoChoiceDlg : public CDialog {
 public:
  explicit CTwoChoiceDlg(wxWindow* parent);

  int check = 0;   // 1095
  int choice = 0;  // index in the group from 1093

  void DoDataExchange(CDataExchange* pDX) override;
};
