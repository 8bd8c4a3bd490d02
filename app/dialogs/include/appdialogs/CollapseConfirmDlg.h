#pragma once
// Asks before collapsing (dialog 307, check box 521 "do not ask again").
// Shown only while IsCollapseConfirmEnabled() is non-zero.

#include "platform/uiframe/Dialog.h"

// "MsgDlg"/"Collapse" of the settings store: 1 ask (default), 0 do not ask.
BOOL IsCollapseConfirmEnabled();

class CCollapseConfirmDlg : public CDialog {
 public:
  explicit CCollapseConfirmDlg(wxWindow* parent = nullptr);
  void OnOK() override;
};
