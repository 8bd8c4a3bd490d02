/*
 * Lets the user pick a rank from one group of radio buttons. m_nSelected holds a control number,
 * not a rank counted from zero, and a value outside the group preselects the last button.
 */
#include "metadataui/RankDlg.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kFirstRank = res::Vmb_Res::RankDialog::FirstRank;
constexpr int kLastRank = res::Vmb_Res::RankDialog::LastRank;
}  // namespace

CRankDlg::CRankDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::RankDialog, parent) {}

BOOL CRankDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(kFirstRank, kLastRank, m_nSelected >= kFirstRank && m_nSelected <= kLastRank ? m_nSelected : kLastRank);
  return TRUE;
}

void CRankDlg::OnOK() {
  m_nSelected = GetCheckedRadioButton(kFirstRank, kLastRank);
  EndDialog(IDOK);
}
