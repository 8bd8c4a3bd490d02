#pragma once
// Asks before leaving the program (dialog 361, check box 521 "do not ask
// again"). Shown only while IsExitConfirmEnabled() is non-zero.

#include "platform/uiframe/Dialog.h"

// "MsgDlg"/"Exit" of the settings store: 1 ask (default), 0 do not ask.
BOOL IsExitConfirmEnabled();

class CExitConfirmDlg : public CDialog {
 public:
  explicit CExitConfirmDlg(wxWindow* parent = nullptr);
  // Stores 0 in "MsgDlg"/"Exit" when 521 is checked, 1 when it is clear.
  void OnOK() override;
};
