#pragma once
// A message with a check box and renamable buttons (dialog 495: message
// 601, check box 521, buttons IDOK, IDCANCEL and 581). The caller fills the
// members before DoModal and reads m_nCheck after it.

#include <string>

#include "platform/uiframe/Dialog.h"

class CCheckMessageDlg : public CDialog {
 public:
  explicit CCheckMessageDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_nCheck = 1;
  std::string m_strMessage;
  std::string m_strButton1;  // replaces the text of IDOK when not empty
  std::string m_strButton2;  // replaces the text of IDCANCEL when not empty
};
