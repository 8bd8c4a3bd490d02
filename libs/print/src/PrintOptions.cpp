/*
 * Loads and saves the options of the four print layouts, with one section of the settings store
 * for each layout. The Load functions supply a default for a missing value and replace integers
 * outside their range, so the layouts can use counts and choices without testing them again. The
 * Save functions write what they are given unchecked, which leaves the correction to the next
 * load.
 */
#include "print/PrintOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "settings/SettingsStore.h"

namespace {

constexpr char kCard[] = "Print\\Card";
constexpr char kImage[] = "Print\\Image";
constexpr char kSpecial[] = "Print\\Special Layout";
constexpr char kThumb[] = "Print\\Thumbnail";

// A stored value of 1 picks the second choice of a pair; anything else the
// first.
int Pair(int stored) { return stored == 1 ? 1 : 0; }

// Numbers are stored as text in the image section. Text that does not begin with a number reads as
// 0, and no range is applied.
double ReadFloat(const CSettingsStore& s, const char* key, const char* def) {
  return std::strtod(s.GetString(kImage, key, def).c_str(), nullptr);
}
void WriteFloat(const CSettingsStore& s, const char* key, double v) {
  // Six decimals are written, so 6.0 is stored as "6.000000"; snprintf cuts a longer text to the
  // buffer.
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  s.WriteString(kImage, key, text);
}

}  // namespace

printgeo::CardOptions LoadCardOptions() {
  CSettingsStore s;
  printgeo::CardOptions o;
  // A missing value gives 1, while a stored value such as 5 falls back to 0 through Pair.
  o.crop = Pair(s.GetInt(kCard, "Card Crop", 1));
  o.rotate = Pair(s.GetInt(kCard, "Card Rotate", 1));
  o.style = Pair(s.GetInt(kCard, "Card Style", 1));
  return o;
}

void SaveCardOptions(const printgeo::CardOptions& o) {
  CSettingsStore s;
  s.WriteInt(kCard, "Card Crop", o.crop);
  s.WriteInt(kCard, "Card Rotate", o.rotate);
  s.WriteInt(kCard, "Card Style", o.style);
}

ImageLayoutOptions LoadImageOptions() {
  CSettingsStore s;
  ImageLayoutOptions o;
  o.title = s.GetString(kImage, "Image Title", "");
  o.width = ReadFloat(s, "Image Width", "6.0");
  o.height = ReadFloat(s, "Image Height", "4.0");
  o.separation = ReadFloat(s, "Image Separation", "0.25");
  o.copies = s.GetInt(kImage, "Copy per Image", 1);
  // An invalid count goes back to 1 instead of the nearest limit: 12 copies become 1, not 9.
  if (o.copies < 1 || o.copies > 9) o.copies = 1;
  o.perPage = s.GetInt(kImage, "Picture per Page", 1);
  // Only 1, 2, 4 and 6 pictures a page are accepted; a stored 3 or 5 becomes 1.
  if (o.perPage != 2 && o.perPage != 4 && o.perPage != 6) o.perPage = 1;
  o.position = s.GetInt(kImage, "Print Position", 4);
  // A missing position is 4, but one out of range becomes 0, so the two cases differ.
  if (o.position < 0 || o.position > 8) o.position = 0;
  o.printSize = s.GetInt(kImage, "Print Size", 1);
  if (o.printSize < 0 || o.printSize > 3) o.printSize = 0;
  o.metrics = s.GetInt(kImage, "Print Metrics", 0) == 1 ? 1 : 0;
  o.photoSize = s.GetInt(kImage, "Photo Size", 3);
  // Must stay below kPhotoSizeCount.
  if (o.photoSize < 0 || o.photoSize >= printgeo::kPhotoSizeCount) o.photoSize = 3;
  o.rotateToFit = s.GetInt(kImage, "Rotate To Fit", 1) != 0;
  // Kept as the stored number; the date stamp treats anything above 0 as on.
  o.showDate = s.GetInt(kImage, "Show Date", 0);
  o.showTime = s.GetInt(kImage, "Show Time", 0);
  return o;
}

void SaveImageOptions(const ImageLayoutOptions& o) {
  CSettingsStore s;
  s.WriteString(kImage, "Image Title", o.title.c_str());
  WriteFloat(s, "Image Width", o.width);
  WriteFloat(s, "Image Height", o.height);
  WriteFloat(s, "Image Separation", o.separation);
  s.WriteInt(kImage, "Copy per Image", o.copies);
  s.WriteInt(kImage, "Picture per Page", o.perPage);
  s.WriteInt(kImage, "Print Position", o.position);
  s.WriteInt(kImage, "Print Size", o.printSize);
  s.WriteInt(kImage, "Print Metrics", o.metrics);
  s.WriteInt(kImage, "Photo Size", o.photoSize);
  s.WriteInt(kImage, "Rotate To Fit", o.rotateToFit ? 1 : 0);
}

SpecialLayoutOptions LoadSpecialOptions() {
  CSettingsStore s;
  SpecialLayoutOptions o;
  o.oneImagePerSheet = s.GetInt(kSpecial, "One Image Per Sheet", 0) != 0;
  // Normalised on loading, so the page count and the frames work from the same style.
  o.style = printgeo::SpecialNormalisedStyle(s.GetInt(kSpecial, "Special Style", 1));
  return o;
}

void SaveSpecialOptions(const SpecialLayoutOptions& o) {
  CSettingsStore s;
  s.WriteInt(kSpecial, "Special Style", o.style);
  s.WriteInt(kSpecial, "One Image Per Sheet", o.oneImagePerSheet ? 1 : 0);
}

printgeo::ThumbOptions LoadThumbOptions() {
  CSettingsStore s;
  printgeo::ThumbOptions o;
  // Limits are applied at the ends here: 0 becomes 1 and 12 becomes 9. A sheet therefore has at
  // least one cell.
  o.across = std::clamp(s.GetInt(kThumb, "Thumbnail Across", 2), 1, 9);
  o.down = std::clamp(s.GetInt(kThumb, "Thumbnail Down", 2), 1, 9);
  o.showIndex = s.GetInt(kThumb, "Thumbnail Index", 0) != 0;
  o.showFileName = s.GetInt(kThumb, "Thumbnail Filename", 1) != 0;
  o.showSize = s.GetInt(kThumb, "Thumbnail Size", 0) != 0;
  o.showDescription = s.GetInt(kThumb, "Thumbnail Description", 1) != 0;
  o.showDate = s.GetInt(kThumb, "Thumbnail Date", 1) != 0;
  o.showCamera = s.GetInt(kThumb, "Thumbnail Camera Settings", 1) != 0;
  return o;
}

void SaveThumbOptions(const printgeo::ThumbOptions& o) {
  CSettingsStore s;
  s.WriteInt(kThumb, "Thumbnail Across", o.across);
  s.WriteInt(kThumb, "Thumbnail Down", o.down);
  s.WriteInt(kThumb, "Thumbnail Index", o.showIndex);
  s.WriteInt(kThumb, "Thumbnail Filename", o.showFileName);
  s.WriteInt(kThumb, "Thumbnail Size", o.showSize);
  s.WriteInt(kThumb, "Thumbnail Description", o.showDescription);
  s.WriteInt(kThumb, "Thumbnail Date", o.showDate);
  s.WriteInt(kThumb, "Thumbnail Camera Settings", o.showCamera);
}
