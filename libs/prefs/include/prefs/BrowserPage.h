#pragma once
// The Browser page: what the thumbnail list shows and how a memory card or a
// disc is answered. It has no validation.

#include "prefs/PreferencePage.h"

namespace prefs {

class CBrowserPage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  bool HasValidation() const override { return false; }
  void Apply() override;
};

}  // namespace prefs
