#pragma once
// Which camera or card type the pictures come from (template 1009): the
// camera profiles by their shown names, the current key chosen. The link
// 1087 ends the dialog with 1087, on which the wizard asks for the source.
// A camera plugged in while the dialog is open joins the list and becomes
// the choice; one unplugged leaves it.

#include <functional>
#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"
#include "res/Cardwiz_Res.h"

class CVfsSource;

class CCameraTypeDlg : public CDialog {
 public:
  static constexpr int kSourceLink = res::Cardwiz_Res::CameraTypeDialog::ChooseCardOrButton;

  explicit CCameraTypeDlg(wxWindow* parent);
  ~CCameraTypeDlg() override;

  std::string cameraType;  // in and out
  std::string bitmapFile;  // out
  int profileIndex = -1;   // into the camera profile list

  // The camera source whose arrivals and removals reach the dialog while it
  // is open, the name of the device of its last event, and the names of the
  // attached cameras for rebuilding the profile list. Without a source the
  // list stays as it opened.
  CVfsSource* cameraSource = nullptr;
  std::function<std::string()> lastCameraEvent;
  std::function<std::vector<std::string>()> cameraNames;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static int OnCameraNotify(int kind, int code, int value, CVfsSource* source);
  void FillList();
  void TakeChosen();
  void OnCameraEvent(int code, const std::string& device);
  void StopCameraEvents();

  bool m_listening = false;
};
