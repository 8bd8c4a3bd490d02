#pragma once
// The Camera and Exif page: EXIF thumbnails, sound annexes, descriptions,
// the focal length shown and the 35 mm equivalent settings of the EXIF
// library.

#include "prefs/PreferencePage.h"

namespace prefs {

// The page that the information button opens.
constexpr char kFocalLengthInfoAddress[] = "https://en.wikipedia.org/wiki/35_mm_equivalent_focal_length";

class CCameraExifPage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  void Shown() override;
  int Validate() override;
  void Apply() override;

 private:
  // 0 with the value, else the id refused (already reported).
  int ReadNumber(int id, double minimum, double maximum, double& value);
};

}  // namespace prefs
