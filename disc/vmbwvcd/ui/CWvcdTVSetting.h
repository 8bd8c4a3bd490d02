#pragma once
// The first page of the PC disc wizard: volume label, work folder, Joliet
// names and autorun.

#include "WizardControls.h"
#include "platform/uiframe/PropertySheet.h"

namespace wvcd {

class CWvcdFinish;

class CWvcdTVSetting : public CPropertyPage {
 public:
  explicit CWvcdTVSetting(CWvcdFinish& finish);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

 private:
  CWvcdFinish& m_finish;
  CTextEdit m_volume;
  CTextEdit m_folder;
};

}  // namespace wvcd
