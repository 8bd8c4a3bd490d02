#pragma once
// The transfer wizard (template 1000): the camera, where the pictures come
// from (the camera or card, or a folder), where they go (a new dated or
// named folder in the master folder, a folder of the user's, the previous
// folder), the clear, renumber and album options, and Start. The caller
// copies the settings in before it runs and takes them back afterwards.

#include <wx/image.h>

#include <functional>
#include <string>
#include <vector>

#include "cardwiz/CameraSettings.h"
#include "platform/uiframe/Dialog.h"

class CVfsSource;

class CTransferWizardDlg : public CDialog {
 public:
  explicit CTransferWizardDlg(wxWindow* parent);

  cardwiz::CCameraSettings settings;
  // The attached cameras, handed to the camera type dialog so that cameras
  // plugged in or out while it is open change its list (none: no changes).
  CVfsSource* cameraSource = nullptr;
  std::function<std::string()> lastCameraEvent;
  std::function<std::vector<std::string>()> cameraNames;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The rule the radio buttons and edits say now.
  int RuleShown() const;
  // The camera's picture from its profile's bitmap file; not IsOk() when
  // there is none and the library's default camera shows.
  const wxImage& CameraPicture() const { return m_cameraPicture; }

 private:
  void ShowRule(int rule);
  void UpdateEnabling();
  void ReadControls();
  void BrowseInto(int edit);
  // The camera type dialog; its source link goes on to the source dialog.
  void ChooseCamera();
  // The source dialog, opened on a drive (0) or a folder (1).
  void ChooseSource(int mode);
  void ChooseDestination();
  // How the dated folder is named: by the date, or the date and time, and
  // whether the comment follows.
  void ChooseNaming();
  void ShowNaming();
  // The source is the camera or card of the current camera type.
  void FromCamera();
  void ShowDrive();
  void LoadCameraPicture();

  wxWindow* m_pictureArea = nullptr;
  wxImage m_cameraPicture;
  wxImage m_defaultPicture;
};
