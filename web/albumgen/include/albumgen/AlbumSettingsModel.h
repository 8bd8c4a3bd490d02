#pragma once
// The settings of an album wizard: every key of its six pages with its
// first-run value, its value when missing and its correction on load, kept
// in one section of the settings store ("Html Thumbnail" or "Html Slide
// Show") or of an album settings file. Display-free: the wizard's pages
// show and edit these values.
#include <map>
#include <string>
#include <vector>

#include "albumgen/AlbumGenerator.h"

namespace albumgen {

inline constexpr char kSectionThumbnail[] = "Html Thumbnail";
inline constexpr char kSectionSlideShow[] = "Html Slide Show";

// Reads and writes one key; the settings store in the program, a map in
// tests. Write answers false when the value could not be stored.
class AlbumSettingsStore {
 public:
  virtual ~AlbumSettingsStore() = default;
  virtual bool Has(const std::string& key) const = 0;
  virtual int GetInt(const std::string& key, int missing) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& missing) const = 0;
  virtual bool WriteInt(const std::string& key, int value) = 0;
  virtual bool WriteString(const std::string& key, const std::string& value) = 0;
};

class AlbumSettingsModel {
 public:
  // `texts` gives the default texts (output folder, header, footer).
  AlbumSettingsModel(bool slideShow, AlbumTexts texts, std::string productName = "VMB",
                     std::string productVersion = "1.0");

  bool SlideShow() const { return slideShow_; }
  const char* Section() const { return slideShow_ ? kSectionSlideShow : kSectionThumbnail; }

  void SetDefaults();
  // Nothing is loaded while "First Run" is missing or not 0: false then.
  bool Load(const AlbumSettingsStore& store);
  // "First Run" = 0, then every key; false as soon as a write fails.
  bool Save(AlbumSettingsStore& store) const;

  int Int(const std::string& key) const;
  const std::string& Text(const std::string& key) const;
  void SetInt(const std::string& key, int value);
  void SetText(const std::string& key, const std::string& value);

  // The album screen: the custom size or the preset (800 x 600 for an
  // unknown preset).
  void ScreenSize(int& width, int& height) const;
  // Any thumbnail caption item on.
  bool HasThumbCaptions() const;
  bool ImagePages() const { return Int("P4ImgOption") != 4; }

  // The start page name checked and completed: ".html" added to a name
  // without a dot; 0 when fine, else the message id (26122 empty, 26145 not
  // a plain file name, 26102 not an .htm or .html page).
  unsigned CheckIndexName();
  // The sound file checks: 0, or 26124 (no dot), 26108 (not .wav, .mid or
  // .au), 26110 (no such file).
  unsigned CheckMusic() const;
  // A thumbnail size typed in the size box: 60 to 320, digits (a fraction
  // is cut off) and nothing after them.
  static bool ParseThumbSize(const std::string& text, int& size);

  // The thumbnail grid of the layout page: by P3ThumSizeSel the counts from
  // the thumbnail size (0), the size from the counts (1) or both as given
  // (2); the frame styles with one column or row fix that count at 1.
  void RecomputeLayout();
  // The picture share of a caption cell from the last recomputation.
  float Share() const { return share_; }

  // What the pages hand to the generator (textures and music still name
  // their source files; the generator's hand-over copies them).
  AlbumSettings Export() const;

  // The names of every key, in page order.
  static std::vector<std::string> Keys();

 private:
  bool slideShow_;
  AlbumTexts texts_;
  std::string productName_, productVersion_;
  std::map<std::string, int> ints_;
  std::map<std::string, std::string> strings_;
  float share_ = 1.0f;
};

// An HTML colour (0xRRGGBB) from a stored colour (0x00BBGGRR), and back.
uint32_t HtmlColor(int stored);

}  // namespace albumgen
