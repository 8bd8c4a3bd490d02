#pragma once
// The question when a transferred file's name is taken in the destination
// (template 1008): the path in 1097; the answers overwrite (6), overwrite
// this and all that follow (1073) or keep the existing file (2).

#include <string>

#include "platform/uiframe/Dialog.h"

class CFileExistsDlg : public CDialog {
 public:
  static constexpr int kOverwrite = 6;
  static constexpr int kOverwriteAll = 1073;

  explicit CFileExistsDlg(wxWindow* parent);

  std::string text;  // the existing file's path

  BOOL OnInitDialog() override;
};
