#pragma once
// The options of clearing cached thumbnails: sub-folders too and keeping
// the file records so that only the thumbnails go. The choices last for the
// program's run and are offered again each time; the second
// is disabled for folders of the disc catalog, whose records are its
// listing of the disc.

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CClearThumbsDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::ClearThumbsDialog;
  static constexpr int kSubfolders = res::Vmb_Res::ClearThumbsDialog::Subfolders;
  static constexpr int kKeepRecords = res::Vmb_Res::ClearThumbsDialog::KeepRecords;

  // `keepRecordsAllowed` enables the keep-records box.
  CClearThumbsDlg(wxWindow* parent, BOOL keepRecordsAllowed);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_bSubfolders = 1;
  int m_bKeepRecords = 0;

  // The choices of this run, preset into the next dialog.
  static int s_subfolders;
  static int s_keepRecords;

 private:
  BOOL m_bKeepRecordsAllowed;
};
