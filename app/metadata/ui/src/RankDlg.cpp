#include "metadataui/RankDlg.h"

namespace {
constexpr int kFirstRank = 501;
constexpr int kLastRank = 504;
}  // namespace

CRankDlg::CRankDlg(wxWindow* parent) : CDialog(15120, parent) {}

BOOL CRankDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(kFirstRank, kLastRank, m_nSelected >= kFirstRank && m_nSelected <= kLastRank ? m_nSelected : kLastRank);
  return TRUE;
}

void CRankDlg::OnOK() {
  m_nSelected = GetCheckedRadioButton(kFirstRank, kLastRank);
  EndDialog(IDOK);
}
