#pragma once
// The Viewer page: slideshow delay and repeat, the zoom of a new picture,
// full screen, sound and the end-of-folder question.

#include <string>

#include "prefs/PreferencePage.h"

namespace prefs {

constexpr int kZoomEntries = 31;  // 16x .. 1x, 1/2x .. 1/16x
constexpr int kMaxAutoAdvDelay = 3000;

// Entry of the zoom list for a zoom ratio (1..16, or -2..-16 for 1/2..1/16);
// -1 for a ratio the list has no entry for.
int ZoomRatioToEntry(int ratio);
// The ratio of entry `entry` (0..30); 0 for no entry.
int ZoomEntryToRatio(int entry);
std::string ZoomEntryText(int entry);

class CViewerPage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  int Validate() override;
  void Apply() override;
};

}  // namespace prefs
