#pragma once
// The save-format dialog of scanned pages: the formats that can save, the
// chosen format's extension and save options, the file name prefix and the
// ToWeb choice. Thin over scan::CSaveFormatChoice, which decides what is
// listed, selected and taken.

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "scan/SaveFormatChoice.h"

class CSaveFormatDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::SaveFormatDialog;

  // The dialog fills and reads `choice`, which outlives it.
  CSaveFormatDlg(scan::CSaveFormatChoice& choice, wxWindow* parent = nullptr);

  // -1 without showing when no format can save (error 4006 recorded).
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void OnFormatChanged();
  void OnSaveOptions();
  scan::CSaveFormatChoice& m_choice;
};

namespace scanui {

// Shows the save-format dialog over `parent`; the acquisition manager's
// save-format window.
int ShowSaveFormatDialog(HWND parent, scan::CSaveFormatChoice& choice);

// Makes ShowSaveFormatDialog the acquisition manager's save-format window.
void InstallSaveFormatDialog();

}  // namespace scanui
