#pragma once
// The question when a transferred file's name is taken in the destination
// (template 1008): the path in 1097; the answers overwrite (6), overwrite
// this and all that follow (1073) or keep the existing file (2).

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Cardwiz_Res.h"

class CFileExistsDlg : public CDialog {
 public:
  static constexpr int kOverwrite = res::Cardwiz_Res::FileExistsDialog::ReplaceButton;
  static constexpr int kOverwriteAll = res::Cardwiz_Res::FileExistsDialog::ReplaceAllButton;

  explicit CFileExistsDlg(wxWindow* parent);

  std::string text;  // the existing file's path

  BOOL OnInitDialog() override;
};
