#pragma once
// Which card, drive or folder the clearing empties (template 1001): the
// camera type (the generic card and the profiles of the profile folder),
// a drive of list 1051 (mode 0) or a folder in 1021 (mode 1). The chosen
// profile's "Setting Flags" say what may be chosen: 1 a folder only, 2 a
// drive only, 3 neither.

#include <memory>
#include <string>
#include <vector>

#include "cardwiz/CameraSettings.h"
#include "cardwizui/DriveSearch.h"
#include "platform/uiframe/Dialog.h"

class CIconListBox;
class wxImageList;

class CClearSourceDlg : public CDialog {
 public:
  explicit CClearSourceDlg(wxWindow* parent);
  ~CClearSourceDlg() override;

  std::string profileFolder;
  std::string cameraType;
  std::string bitmapFile;
  int mode = 0;  // 0 a drive, 1 a folder
  int drive = 0;
  std::string sourceFolder;
  // The drives listed, in drive-number order (the cards' roots unless set).
  std::vector<std::string> drives;
  // Chooses the folders of both Browse buttons; none: the browse library's.
  cardwizui::FolderBrowserFn browseFolder;

  BOOL OnInitDialog() override;
  void OnOK() override;

  int ProfileIndex() const { return m_profileIndex; }

 private:
  void ApplyProfile();
  void ApplyMode();
  void ShowDrive();
  void TakeProfile();
  void Search();

  std::vector<std::unique_ptr<cardwiz::CCameraProfile>> m_profiles;
  int m_profileIndex = 0;
  bool m_driveAllowed = true;
  bool m_folderAllowed = true;
  bool m_ready = false;
  CIconListBox* m_drives = nullptr;
  std::unique_ptr<wxImageList> m_driveIcons;
};
