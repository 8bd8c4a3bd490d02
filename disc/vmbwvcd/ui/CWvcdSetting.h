#pragma once
// The first page of the video disc wizard: disc kind, TV system, volume
// label, work folder, and the archive copies of the photos with their
// Joliet names.

#include "WizardControls.h"
#include "platform/uiframe/PropertySheet.h"

namespace wvcd {

class CWvcdFinish;

class CWvcdSetting : public CPropertyPage {
 public:
  explicit CWvcdSetting(CWvcdFinish& finish);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  // Joliet names only for the archive copies of a CD.
  void EnableJoliet();
  void OnBrowse();

  CWvcdFinish& m_finish;
  CDiscKindComboBox* m_kinds = nullptr;
  CTextEdit m_folder;
  CTextEdit m_volume;
};

}  // namespace wvcd
