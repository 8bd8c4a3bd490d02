#pragma once
// The options of clearing cached thumbnails (243): sub-folders too (501) and
// keeping the file records so that only the thumbnails go (502). The
// choices last for the program's run and are offered again each time; 502
// is disabled for folders of the disc catalog, whose records are its
// listing of the disc.

#include "platform/uiframe/Dialog.h"

class CClearThumbsDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 243;
  static constexpr int kSubfolders = 501;
  static constexpr int kKeepRecords = 502;

  // `keepRecordsAllowed` enables check box 502.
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
