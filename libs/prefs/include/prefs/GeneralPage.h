#pragma once
// The General page: recent folders, the start folder, the organiser and web
// update checks, colour management and the auto-fix and wizard options.

#include "prefs/PreferencePage.h"

namespace prefs {

class CGeneralPage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  int Validate() override;
  void Apply() override;
};

}  // namespace prefs
