#pragma once
// Which camera or card type the pictures come from (template 1009): the
// camera profiles by their shown names, the current key chosen. The link
// 1087 ends the dialog with 1087, on which the wizard asks for the source.

#include <string>

#include "platform/uiframe/Dialog.h"

class CCameraTypeDlg : public CDialog {
 public:
  static constexpr int kSourceLink = 1087;

  explicit CCameraTypeDlg(wxWindow* parent);

  std::string cameraType;  // in and out
  std::string bitmapFile;  // out
  int profileIndex = -1;   // into the camera profile list

  BOOL OnInitDialog() override;

 private:
  void TakeChosen();
};
