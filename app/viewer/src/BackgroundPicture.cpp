/*
 * Turns a stored background setting into a 24-bit DIB and holds the state of the chooser that
 * edits such a setting. Start loads the .bmp textures of a folder and the user's own picture
 * through a reader passed in, picks the first selection and then sets the mode. After that,
 * changes of tile, colour or mode rebuild result_ from the selected picture, shifting its hues
 * when the mode is kBackRecoloured. textures_ and texturePaths_ share their indices, and rows_,
 * firstRow_, canUp_ and canDown_ must stay in step. ApplyTo writes the choice back, while
 * MakeBackgroundPicture goes through Start once without any dialog.
 */
#include "viewer/BackgroundPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/TextCodec.h"
#include "platform/ui/Dib.h"
#include "vmbBuf/vmbBuf.h"

namespace viewer {

namespace {

constexpr int kTilesPerRow = 4;
constexpr int kRowsShown = 3;

// A COLORREF keeps red in the lowest byte: 0x00336699 has red 0x99, green 0x66 and blue 0x33.
int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Saturation and lightness pass through a percentage on the way, as the
// chooser has always shown them.
int ToPercent(int v) { return (v * 100 + 127) / 255; }
// The round trip loses precision: 100 becomes 39 percent and comes back as 99, while 0 and 255
// return unchanged.
int FromPercent(int v) { return (v * 255 + 50) / 100; }

int AlwaysContinue(int, void*) { return 1; }

}  // namespace

// Compares just the fields the mode uses. Two picture settings with different colours are equal,
// and m_folder is never compared.
bool IsEqualBackground(const appcore::CBackgroundSetting& a, const appcore::CBackgroundSetting& b) {
  if (a.m_mode != b.m_mode) return false;
  switch (a.m_mode) {
    case kBackColour: return a.m_colour == b.m_colour;
    case kBackPicture: return a.m_picture == b.m_picture;
    case kBackRecoloured: return a.m_picture == b.m_picture && a.m_colour == b.m_colour;
    default: return true;
  }
}

// Gives hue as 0 to 359 degrees, saturation and lightness as 0 to 255. For 200, 100, 50 the range
// is 150 and the sum 250, which gives hue 20, saturation 153 and lightness 125.
Hsl RgbToHsl(int red, int green, int blue) {
  const int high = std::max({red, green, blue});
  const int low = std::min({red, green, blue});
  Hsl out;
  out.lightness = (high + low + 1) / 2;
  // Greys leave here with the default hue and saturation of Hsl. This also keeps the divisors
  // below above zero, including for black and white.
  if (high == low) return out;
  const int range = high - low;
  const int sum = high + low;
  out.saturation = sum <= 255 ? (range * 255 + sum / 2) / sum : (range * 255 + (510 - sum) / 2) / (510 - sum);
  double hue = 0;
  if (high == red)
    hue = 60.0 * (green - blue) / range;
  else if (high == green)
    hue = 60.0 * (blue - red) / range + 120.0;
  else
    hue = 60.0 * (red - green) / range + 240.0;
  // The hue is negative when red is highest and blue exceeds green: 200, 50, 100 gives -20, which
  // becomes 340.
  if (hue < 0) hue += 360.0;
  out.hue = static_cast<int>(std::lround(hue));
  // Rounding can reach a full turn: 255, 0, 1 gives about 359.76, which rounds to 360 and has to
  // become 0.
  if (out.hue >= 360) out.hue = 0;
  return out;
}

void HslToRgb(const Hsl& hsl, int* red, int* green, int* blue) {
  // Accepts a hue outside one turn, which RecolourDib relies on: -30 becomes 330. The result h is
  // at least 0 and below 6, and its whole part is the sector used in the switch.
  const double h = ((hsl.hue % 360) + 360) % 360 / 60.0;
  const double s = std::clamp(hsl.saturation, 0, 255) / 255.0;
  const double l = std::clamp(hsl.lightness, 0, 255) / 255.0;
  // c is the spread between the strongest and the weakest channel, x the middle channel above the
  // weakest, and m the amount added to all three. Hue 20, saturation 153, lightness 125 gives
  // about 0.588, 0.196 and 0.196, so the channels come back as 200, 100, 50.
  const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  const double m = l - c / 2.0;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto to8 = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255.0)), 0, 255); };
  *red = to8(r + m);
  *green = to8(g + m);
  *blue = to8(b + m);
}

// Works in place and takes 24-bit DIBs only; for others it returns false before touching a pixel.
// Of the colour just the hue counts. The picture's mean hue moves onto it and differences between
// pixels remain: hues 20 and 40 with target 200 become 190 and 210.
bool RecolourDib(Dib& dib, COLORREF colour) {
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(dib, info) || info.bitCount != 24 || info.width <= 0 || info.height <= 0)
    return false;
  const int hue = RgbToHsl(Red(colour), Green(colour), Blue(colour)).hue;
  // At up to 359 per pixel, a 32-bit sum could overflow at about six million pixels.
  int64_t sum = 0;
  for (int y = 0; y < info.height; ++y) {
    const auto row = platform::ui::DibRow(std::span<const uint8_t>(dib), info, y);
    // DIB pixels are stored as blue, green, red, hence the reversed offsets.
    for (int x = 0; x < info.width; ++x) sum += RgbToHsl(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]).hue;
  }
  const int mean = static_cast<int>(sum / (int64_t{info.width} * info.height));
  // Needs a second pass, because the mean must be complete before the first pixel is overwritten.
  for (int y = 0; y < info.height; ++y) {
    auto row = platform::ui::DibRow(std::span<uint8_t>(dib), info, y);
    for (int x = 0; x < info.width; ++x) {
      uint8_t* p = &row[x * 3];
      const Hsl own = RgbToHsl(p[2], p[1], p[0]);
      const Hsl turned{hue + own.hue - mean, FromPercent(ToPercent(own.saturation)),
                       FromPercent(ToPercent(own.lightness))};
      int r = 0, g = 0, b = 0;
      HslToRgb(turned, &r, &g, &b);
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    }
  }
  return true;
}

bool ReadPictureDib(const std::string& path, Dib* dib) {
  HGLOBAL fileData = kfFileGetFileData(path.c_str(), nullptr);
  if (!fileData) return false;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  int status = 0;
  HBUF32 buffer = gfnReadFileToBuffer(fileData, &palette, &type, &status, AlwaysContinue, 0);
  k32FileFreeFileData(fileData);
  // The conversion gets the addresses of buffer and palette and may replace them, so the cleanup
  // below frees whatever they hold afterwards, on success and on failure alike.
  bool ok = buffer && (type == IMGTYPE_RGB24 || gfnConvertDataType(&buffer, &palette, type, IMGTYPE_RGB24));
  HGLOBAL made = nullptr;
  if (ok) ok = cvt32BufToDIB(buffer, &made, palette) && made;
  if (buffer) buf32Free(buffer);
  if (palette) pal32Delete(palette);
  if (!ok) return false;
  // Whatever the converter made, the background is a bottom-up 24-bit DIB.
  platform::ui::DibPixels pixels;
  size_t length = 0;
  ok = platform::ui::PackedDibLength(static_cast<const uint8_t*>(made), length) &&
       platform::ui::DecodePackedDib(std::span<const uint8_t>(static_cast<const uint8_t*>(made), length), pixels);
  // The span given to DecodePackedDib points into this block, so it can be released only after
  // decoding.
  std::free(made);
  if (!ok) return false;
  pixels.hasAlpha = false;
  platform::ui::DibEncodeOptions options;
  options.bitCount = 24;
  return platform::ui::EncodePackedDib(pixels, options, *dib);
}

void LoadTextures(const std::string& folder, const ReadDibFn& read, std::vector<Dib>* textures,
                  std::vector<std::string>* paths) {
  namespace fs = std::filesystem;
  // Cleared before the folder check, so a missing or empty folder leaves no old textures behind.
  textures->clear();
  paths->clear();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  std::vector<std::string> found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (platform::EqualsNoCase(it->path().extension().string(), ".bmp")) found.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting gives the tiles a repeatable order.
  std::sort(found.begin(), found.end());
  for (const std::string& path : found) {
    Dib dib;
    // A file that cannot be read is left out of both vectors, which keeps their indices matched.
    if (!read(path, &dib)) continue;
    textures->push_back(std::move(dib));
    paths->push_back(path);
  }
}

void CBackgroundChoice::Start(const appcore::CBackgroundSetting& setting, const std::string& textureFolder,
                              const ReadDibFn& read) {
  colour_ = setting.m_colour;
  picturePath_ = setting.m_picture;
  // Despite its name, m_folder carries the path of the user's own picture file.
  ownPath_ = setting.m_folder;
  LoadTextures(textureFolder, read, &textures_, &texturePaths_);
  // Rounds up to whole rows: 13 textures need 4.
  rows_ = (static_cast<int>(textures_.size()) + kTilesPerRow - 1) / kTilesPerRow;
  firstRow_ = 0;
  canUp_ = false;
  canDown_ = rows_ > kRowsShown;
  ownPicture_.clear();
  std::error_code ec;
  // A failed read clears the picture but keeps ownPath_, so ApplyTo still writes the path back.
  if (!ownPath_.empty() && std::filesystem::is_regular_file(ownPath_, ec) && !read(ownPath_, &ownPicture_))
    ownPicture_.clear();
  // Needs the textures, rows_ and ownPath_ from above. SetMode comes last because it builds the
  // result from the selected tile.
  SelectStartTile();
  result_.clear();
  SetMode(setting.m_mode);
}

void CBackgroundChoice::SelectStartTile() {
  if (textures_.empty()) {
    if (ownPath_.empty()) {
      selected_ = kNoTile;
      picturePath_.clear();
    } else {
      selected_ = kOwnTile;
      picturePath_ = ownPath_;
    }
    return;
  }
  for (size_t i = 0; i < texturePaths_.size(); ++i) {
    if (!platform::EqualsNoCase(texturePaths_[i], picturePath_)) continue;
    selected_ = static_cast<int>(i);
    const int row = selected_ / kTilesPerRow;
    // Scrolls to the selected row without going past the end: with 20 textures in 5 rows, tile 17
    // is in row 4, and firstRow_ becomes min(4, 2) = 2.
    if (row >= kRowsShown) firstRow_ = std::min(row, rows_ - kRowsShown);
    canUp_ = firstRow_ != 0;
    canDown_ = firstRow_ + kRowsShown < rows_;
    return;
  }
  // An own picture only counts when there is one: empty paths select the
  // first texture.
  if (!ownPath_.empty() && ownPath_ == picturePath_) {
    selected_ = kOwnTile;
  } else {
    // The path changes together with the selection, so a setting whose picture is not found ends
    // up naming the first texture.
    selected_ = 0;
    picturePath_ = texturePaths_[0];
  }
}

// Works on a copy, as RecolourDib changes pixels in place and the tile must keep its own colours
// for the next recolouring. If recolouring fails, the result is empty and kOk is disabled.
void CBackgroundChoice::MakeResult() {
  result_.clear();
  if (selected_ == kOwnTile)
    result_ = ownPicture_;
  else if (selected_ >= 0 && selected_ < static_cast<int>(textures_.size()))
    result_ = textures_[static_cast<size_t>(selected_)];
  if (!result_.empty() && mode_ == kBackRecoloured && !RecolourDib(result_, colour_)) result_.clear();
}

void CBackgroundChoice::SetMode(int mode) {
  if (mode < kBackColour || mode > kBackRecoloured) return;
  mode_ = mode;
  // In plain colour mode result_ stays as it was; IsEnabled does not look at it for kOk then.
  if (mode_ != kBackColour) MakeResult();
}

void CBackgroundChoice::SetColour(COLORREF colour) {
  colour_ = colour & 0x00FFFFFF;
  if (mode_ == kBackRecoloured) MakeResult();
}

bool CBackgroundChoice::ClickTile(int control) {
  if (!IsEnabled(control)) return false;
  if (control == kOwnTileControl) {
    if (ownPicture_.empty()) return false;
    selected_ = kOwnTile;
    picturePath_ = ownPath_;
  } else {
    // Turns the place on screen into a texture index: with firstRow_ at 2, the sixth tile is 2 * 4
    // + 5 = 13. This holds for the controls from kFirstTile up to kFirstTile + kTilesShown - 1.
    const int index = firstRow_ * kTilesPerRow + (control - kFirstTile);
    if (index >= static_cast<int>(textures_.size())) return false;  // an empty tile
    selected_ = index;
    picturePath_ = texturePaths_[static_cast<size_t>(index)];
  }
  MakeResult();
  return true;
}

// Replaces any earlier own picture and selects it at once; the mode stays as it is.
void CBackgroundChoice::UseOwnPicture(const std::string& path, Dib dib) {
  ownPicture_ = std::move(dib);
  ownPath_ = path;
  picturePath_ = path;
  selected_ = kOwnTile;
  MakeResult();
}

void CBackgroundChoice::ScrollUp() {
  if (!canUp_) return;
  --firstRow_;
  canUp_ = firstRow_ != 0;
  // After a step up there is at least one row below the visible ones.
  canDown_ = true;
}

void CBackgroundChoice::ScrollDown() {
  if (!canDown_) return;
  ++firstRow_;
  canUp_ = true;
  canDown_ = firstRow_ + kRowsShown < rows_;
}

bool CBackgroundChoice::IsEnabled(int control) const {
  const bool pictures = mode_ == kBackPicture || mode_ == kBackRecoloured;
  switch (control) {
    case kColourLabel:
    case kColourWell: return mode_ != kBackPicture;
    case kPictureLabel:
    case kPictureLabel2:
    case kBrowse:
    case kFirstTile: return pictures;
    case kOwnTileControl: return pictures && !ownPicture_.empty();
    case kScrollUp: return pictures && canUp_;
    case kScrollDown: return pictures && canDown_;
    case kOk: return mode_ == kBackColour || !result_.empty();
    default: break;
  }
  // kFirstTile was handled in the switch; the later tiles are enabled only when a texture lies
  // behind them at the current scroll position.
  if (control > kFirstTile && control < kFirstTile + kTilesShown)
    return pictures && firstRow_ * kTilesPerRow + (control - kFirstTile) < static_cast<int>(textures_.size());
  return true;
}

// The pointer leads into textures_, so it must not be kept across another Start, which reloads
// them.
const Dib* CBackgroundChoice::TileTexture(int k) const {
  if (k < 0 || k >= kTilesShown) return nullptr;
  const size_t index = static_cast<size_t>(firstRow_ * kTilesPerRow + k);
  return index < textures_.size() ? &textures_[index] : nullptr;
}

int CBackgroundChoice::SelectedControl() const {
  if (selected_ == kOwnTile) return kOwnTileControl;
  // A selected tile can be scrolled out of view: tile 2 with firstRow_ at 1 gives k = -2, and the
  // answer is 0.
  const int k = selected_ - firstRow_ * kTilesPerRow;
  return selected_ >= 0 && k >= 0 && k < kTilesShown ? kFirstTile + k : 0;
}

void CBackgroundChoice::ApplyTo(appcore::CBackgroundSetting& setting) const {
  setting.m_mode = mode_;
  setting.m_colour = colour_;
  setting.m_picture = picturePath_;
  setting.m_folder = ownPath_;
}

Dib MakeBackgroundPicture(const appcore::CBackgroundSetting& setting, const std::string& textureFolder,
                          const ReadDibFn& read) {
  // Plain colour needs no picture, so it returns an empty DIB before any file is read.
  if (setting.m_mode != kBackPicture && setting.m_mode != kBackRecoloured) return {};
  CBackgroundChoice choice;
  choice.Start(setting, textureFolder, read);
  return choice.Result();
}

}  // namespace viewer
