#pragma once
// The viewer background chooser: a colour, a texture or a picture of the
// user's own, or a picture recoloured to the colour's hue, with a preview.
// The choice itself lives in CBackgroundChoice; this window paints it and
// forwards the user's clicks.

#include <string>
#include <vector>

#include "appcore/BackgroundSetting.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "viewer/BackgroundPicture.h"

class CColorWnd;

class CBackgroundDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::BackgroundDialog;

  CBackgroundDlg(const appcore::CBackgroundSetting& setting, std::string textureFolder, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const viewer::CBackgroundChoice& Choice() const { return m_choice; }
  // After OK: the setting as chosen.
  void ApplyTo(appcore::CBackgroundSetting& setting) const { m_choice.ApplyTo(setting); }

 private:
  void OnMode(int mode);
  void OnBrowse();
  void OnTileClick(int control);
  void EnableControls();
  void PaintTile(wxWindow* tile, int control);

  appcore::CBackgroundSetting m_setting;
  std::string m_textureFolder;
  viewer::CBackgroundChoice m_choice;
  CColorWnd* m_well = nullptr;
};

// The folder of the installed textures.
std::string ViewerTextureFolder();

// Runs the chooser over a copy of the setting; on OK takes the choice and
// hands back the background picture (empty in colour mode).
bool ChooseViewerBackground(wxWindow* owner, appcore::CBackgroundSetting& setting, viewer::Dib* picture = nullptr);
