#pragma once
// Renaming one file (dialog 381: current name 541, new name 542). The caller
// sets m_strName before DoModal and reads m_strNewName after IDOK; the new
// name keeps the current extension.

#include <string>

#include "platform/uiframe/Dialog.h"

class CRenameDlg : public CDialog {
 public:
  explicit CRenameDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::string m_strNewName;
  std::string m_strName;
  std::string m_strExt;
};
