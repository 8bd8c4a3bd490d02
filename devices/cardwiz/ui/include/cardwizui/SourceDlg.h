#pragma once
// Where the pictures come from (template 1011): a drive of list 1090 (mode
// 0) or a folder typed into 1091 or browsed to (mode 1). The search button
// looks at the listed drives for cards and takes the camera type that the
// found card's profile names.

#include <memory>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"

class CIconListBox;
class wxImageList;

class CSourceDlg : public CDialog {
 public:
  explicit CSourceDlg(wxWindow* parent);
  ~CSourceDlg() override;

  std::string cameraType;    // in and out
  int drive = 0;             // into `drives`, in and out
  int mode = 0;              // 0 a drive, 1 a folder
  std::string sourceFolder;  // in and out
  // The drives listed, in drive-number order (the cards' roots unless set).
  std::vector<std::string> drives;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void ApplyEnabling();
  void ShowDrive();
  void Search();

  bool m_ready = false;
  CIconListBox* m_drives = nullptr;
  std::unique_ptr<wxImageList> m_driveIcons;
};
