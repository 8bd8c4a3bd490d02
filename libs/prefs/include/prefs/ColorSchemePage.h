#pragma once
// The Color Scheme page: colour or texture behind the list and behind each
// thumbnail, the text colour and the viewer's backgrounds, shown in seven
// swatches the page paints itself; Defaults puts the program's own back.

#include <cstdint>
#include <string>
#include <vector>

#include "prefs/PreferencePage.h"

namespace prefs {

constexpr COLORREF kDefaultBackColor = 0x999999;
constexpr COLORREF kDefaultFullScreenColor = 0xFF0000;  // blue

class CColorSchemePage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  int Validate() override { return 0; }
  void Apply() override;

  // A click on swatch `id` (kBackColor..kFullScreenBack).
  void Click(int id);

  enum Swatch : int {
    kBackColor = res::Vmb_Res::ColorsPage::Panel601,
    kBackTexture = res::Vmb_Res::ColorsPage::Panel602,
    kThumbColor = res::Vmb_Res::ColorsPage::Panel603,
    kThumbTexture = res::Vmb_Res::ColorsPage::Panel604,
    kTextColor = res::Vmb_Res::ColorsPage::Panel605,
    kViewerBack = res::Vmb_Res::ColorsPage::Panel606,
    kFullScreenBack = res::Vmb_Res::ColorsPage::Panel607,
  };
  // What the swatches show.
  COLORREF BackColor() const { return m_back; }
  COLORREF ThumbColor() const { return m_thumb; }
  COLORREF TextColor() const { return m_text; }
  const std::string& BackPath() const { return m_backPath; }
  const std::string& ThumbPath() const { return m_thumbPath; }
  const std::vector<uint8_t>& BackPicture() const { return m_backPicture; }
  const std::vector<uint8_t>& ThumbPicture() const { return m_thumbPicture; }
  // The viewer's two backgrounds as the page edits them (written on apply).
  appcore::CBackgroundSetting& ViewerBackground(bool fullScreen) { return fullScreen ? m_fullScreen : m_viewer; }
  const std::string& TextureFolder() const { return m_textureFolder; }

 private:
  std::string SkinDefault() const;
  void LoadBackPicture();
  bool LoadBuiltIn(UINT bitmap, std::vector<uint8_t>& picture, int radio);
  void ChoosePicture(bool back);
  void Defaults();

  COLORREF m_back = 0;
  COLORREF m_thumb = 0;
  COLORREF m_text = 0;
  std::string m_backPath;
  std::string m_thumbPath;
  std::vector<uint8_t> m_backPicture;
  std::vector<uint8_t> m_thumbPicture;
  appcore::CBackgroundSetting m_viewer;
  appcore::CBackgroundSetting m_fullScreen;
  std::string m_textureFolder;
};

}  // namespace prefs
