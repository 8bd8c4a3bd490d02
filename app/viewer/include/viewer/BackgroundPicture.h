#pragma once
// The viewer's background picture: the textures of the program's texture
// folder or a picture of the user's own, tiled as they are or recoloured to
// the hue of the chosen colour; and the state of the chooser dialog over
// them. Pictures are packed 24-bit DIBs (no colour table, rows padded to
// four bytes). No windows here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appcore/BackgroundSetting.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace viewer {

using Dib = std::vector<uint8_t>;

// Background modes of a setting.
constexpr int kBackColour = 0;
constexpr int kBackPicture = 1;
constexpr int kBackRecoloured = 2;

// Size of the stored form of a setting.
constexpr size_t kBackgroundStoredSize = appcore::CBackgroundSetting::kStoredSize;

// Whether two settings show the same background: the colour counts only
// where the mode uses it, the picture only where it shows.
bool IsEqualBackground(const appcore::CBackgroundSetting& a, const appcore::CBackgroundSetting& b);

// Hue 0-360, saturation and lightness 0-255.
struct Hsl {
  int hue = 0;
  int saturation = 0;
  int lightness = 0;
};
Hsl RgbToHsl(int red, int green, int blue);
// The hue is taken modulo 360.
void HslToRgb(const Hsl& hsl, int* red, int* green, int* blue);

// Turns every pixel of a 24-bit DIB by the difference between the colour's
// hue and the picture's mean hue, keeping its saturation and lightness.
// False (the DIB unchanged) when it is not a whole 24-bit DIB.
bool RecolourDib(Dib& dib, COLORREF colour);

// A picture file as a packed 24-bit DIB; false when it cannot be read.
using ReadDibFn = std::function<bool(const std::string& path, Dib* dib)>;
bool ReadPictureDib(const std::string& path, Dib* dib);

// The "*.bmp" textures of a folder, in name order, each read with `read`
// (files that do not read are left out).
void LoadTextures(const std::string& folder, const ReadDibFn& read, std::vector<Dib>* textures,
                  std::vector<std::string>* paths);

// What the chooser shows and lets the user change; the dialog over it only
// paints and forwards clicks. Tiles show in rows of four, three rows at once.
class CBackgroundChoice {
 public:
  static constexpr int kTilesShown = 12;
  static constexpr int kOwnTile = -1;
  static constexpr int kNoTile = -2;

  // Control ids of the chooser.
  enum Control : int {
    kModeColour = res::Vmb_Res::BackgroundDialog::ColourRadio,
    kModePicture = res::Vmb_Res::BackgroundDialog::PictureRadio,
    kModeRecoloured = res::Vmb_Res::BackgroundDialog::PictureInColoursRadio,
    kFirstTile = res::Vmb_Res::BackgroundDialog::Panel521,
    kOwnTileControl = res::Vmb_Res::BackgroundDialog::Panel533,
    kPreview = res::Vmb_Res::BackgroundDialog::Panel534,
    kBrowse = res::Vmb_Res::BackgroundDialog::BrowseButton,
    kColourWell = res::Vmb_Res::BackgroundDialog::Panel582,
    kScrollUp = res::Vmb_Res::BackgroundDialog::UpButton,
    kScrollDown = res::Vmb_Res::BackgroundDialog::DownButton,
    kColourLabel = res::Vmb_Res::BackgroundDialog::ColourLabel,
    kPictureLabel = res::Vmb_Res::BackgroundDialog::TexturesLabel,
    kPictureLabel2 = res::Vmb_Res::BackgroundDialog::YourOwnPictureLabel,
    kOk = res::Vmb_Res::BackgroundDialog::OKButton,
  };

  // Starts from a setting's values and the textures found in `folder`.
  void Start(const appcore::CBackgroundSetting& setting, const std::string& textureFolder, const ReadDibFn& read);

  void SetMode(int mode);
  void SetColour(COLORREF colour);
  // A click on a tile control (kTilesShown from kFirstTile, then
  // kOwnTileControl for the own picture); false when
  // that tile is not enabled.
  bool ClickTile(int control);
  // A picture of the user's own became the selection.
  void UseOwnPicture(const std::string& path, Dib dib);
  void ScrollUp();
  void ScrollDown();

  bool IsEnabled(int control) const;
  // The texture shown by tile control kFirstTile + k (null when it has none).
  const Dib* TileTexture(int k) const;
  // The tile control of the selection (0 when none is shown).
  int SelectedControl() const;

  // Writes the choice into a setting (on OK).
  void ApplyTo(appcore::CBackgroundSetting& setting) const;

  int Mode() const { return mode_; }
  COLORREF Colour() const { return colour_; }
  int Selected() const { return selected_; }
  int FirstRow() const { return firstRow_; }
  int Rows() const { return rows_; }
  bool CanScrollUp() const { return canUp_; }
  bool CanScrollDown() const { return canDown_; }
  const std::string& PicturePath() const { return picturePath_; }
  const std::string& OwnPath() const { return ownPath_; }
  const Dib& OwnPicture() const { return ownPicture_; }
  const std::vector<Dib>& Textures() const { return textures_; }
  // The picture as it will be used (empty when there is none).
  const Dib& Result() const { return result_; }

 private:
  void SelectStartTile();
  void MakeResult();

  std::vector<Dib> textures_;
  std::vector<std::string> texturePaths_;
  Dib result_;
  Dib ownPicture_;
  COLORREF colour_ = 0xFF0000;
  int mode_ = kBackColour;
  int selected_ = kNoTile;
  std::string ownPath_;
  std::string picturePath_;
  bool canUp_ = false;
  bool canDown_ = false;
  int rows_ = 0;
  int firstRow_ = 0;
};

// The background picture of a setting made without the dialog: empty in
// colour mode or when there is nothing to show.
Dib MakeBackgroundPicture(const appcore::CBackgroundSetting& setting, const std::string& textureFolder,
                          const ReadDibFn& read = ReadPictureDib);

}  // namespace viewer
