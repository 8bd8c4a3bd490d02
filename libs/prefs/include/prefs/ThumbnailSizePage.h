#pragma once
// The Thumbnail Size page: the cell's width and height (edits, trackbars,
// presets, a lock that moves them together) over a live preview.

#include "prefs/PreferencePage.h"

namespace prefs {

constexpr int kMinThumbnailSide = 60;
constexpr int kMaxThumbnailSide = 320;
// Above this size an embedded EXIF thumbnail is too small to be used.
constexpr int kExifThumbnailWidth = 160;
constexpr int kExifThumbnailHeight = 120;

// A side typed into a size field: a whole number from 60 to 320.
bool ParseThumbnailSide(const std::string& text, int& side);

// The thumbnail rectangle of w x h centred in `area`, each side pulled
// inside a 5-pixel margin. True when a side had to be pulled in (the cell
// does not fit the preview).
bool LayoutThumbnailPreview(const RECT& area, int w, int h, RECT& thumbnail);

class CThumbnailSizePage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  void Scroll(int id) override;
  int Validate() override;
  void Apply() override {}

  // The sizes the preview shows (the trackbars' positions).
  int PreviewWidth() { return m_controls.GetPos(kWidthBar); }
  int PreviewHeight() { return m_controls.GetPos(kHeightBar); }

  static constexpr int kWidthEdit = res::Vmb_Res::ThumbsizePage::WidthEdit;
  static constexpr int kHeightEdit = res::Vmb_Res::ThumbsizePage::HeightEdit;
  static constexpr int kWidthBar = res::Vmb_Res::ThumbsizePage::Slider723;
  static constexpr int kHeightBar = res::Vmb_Res::ThumbsizePage::Slider722;
  static constexpr int kLock = res::Vmb_Res::ThumbsizePage::KeepWidthAndCheck;
  static constexpr int kPreview = res::Vmb_Res::ThumbsizePage::Panel721;

 private:
  void CopyToOther(int fromEdit, const std::string& text);
  bool m_linking = false;
};

}  // namespace prefs
