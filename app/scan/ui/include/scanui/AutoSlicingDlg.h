#pragma once
// The auto-slicing options, asked before a scan that cuts its pages into
// photos: automatic or fixed number of photos, the detection tolerance, the
// scanner lid's colour and whether the whole page is saved as well. Every
// change is kept at once, and the five values are saved when the dialog
// object goes, whether it ended with OK or Cancel.

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "scan/AutoSlicing.h"

class CAutoSlicingDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::AutoSlicingDialog;

  explicit CAutoSlicingDlg(wxWindow* parent = nullptr);
  ~CAutoSlicingDlg() override;

  void LoadSettings();
  void SaveSettings() const;
  // The five values as the slicing of the next acquisition uses them.
  scan::AutoSlicingSettings Values() const;

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_bInitialized = 0;
  int m_nAuto = 1;
  int m_nInclude = 0;
  int m_nImgNumber = 1;
  int m_nTolerance = 0;
  int m_nBackColor = 0;

 private:
  void EnableControls();
  void OnNumberChanged(int id);
};
