#pragma once
// The question before a card, camera or folder is cleared: the line names
// the source (the folder, the camera, or the card's drive, shortened) in the
// text the template gives it. Button 1001 changes the source in the clear
// source dialog (not for a camera, which is its own source).

#include <functional>
#include <string>

#include "cardwiz/CameraSettings.h"
#include "cardwizui/DriveSearch.h"
#include "platform/uiframe/Dialog.h"

class CClearConfirmDlg : public CDialog {
 public:
  // `driveRoot` names the root of a drive number.
  CClearConfirmDlg(wxWindow* parent, std::function<std::string(int drive)> driveRoot);

  cardwiz::CCameraSettings settings;
  // The folder chooser of the source dialog; none: the browse library's.
  cardwizui::FolderBrowserFn browseFolder;

  BOOL OnInitDialog() override;

 private:
  void ChangeSource();
  void ShowSource();

  std::function<std::string(int drive)> m_driveRoot;
  std::string m_format;
};
