#pragma once
// The Cache page: whether thumbnails are kept, where (one central folder or
// beside the pictures) and how much; emptying the cache and the history.

#include "prefs/PreferencePage.h"

namespace prefs {

// The largest cache size in KB the page accepts.
constexpr int kMaxCacheSize = 99999999;

class CCachePage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  int Validate() override;
  void Apply() override;

 private:
  void EnableFolderFields(bool enable);
  void UpdateEnabling();
};

}  // namespace prefs
