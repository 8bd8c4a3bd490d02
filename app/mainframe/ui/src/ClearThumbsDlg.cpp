/*
 * Shows a dialog with two check boxes, one of which the caller can lock: OnInitDialog disables it
 * after the base class has run, and DoDataExchange ties both boxes to members.
 */
#include "mainframeui/ClearThumbsDlg.h"

#include "platform/uiframe/DialogControls.h"

int CClearThumbsDlg::s_subfolders = 1;
int CClearThumbsDlg::s_keepRecords = 0;

CClearThumbsDlg::CClearThumbsDlg(wxWindow* parent, BOOL keepRecordsAllowed)
    : CDialog(kTemplate, parent), m_bKeepRecordsAllowed(keepRecordsAllowed) {}

BOOL CClearThumbsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableDlgItem(kKeepRecords, m_bKeepRecordsAllowed);
  return TRUE;
}

void CClearThumbsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kSubfolders, m_bSubfolders);
  DDX_Check(pDX, kKeepRecords, m_bKeepRecords);
}
