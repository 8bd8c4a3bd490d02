#include "metadataui/RankDlg.h"

namespace {
constexpr int kFirst = 501;
constexpr int kLast = 504;
}  // namespace

CRankDlg::CRankDlg(wxWindow* parent) : CDialog(15120, parent) {}

BOOL CRankDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(kFirst, kLast, m_nSelected >= kFirst && m_nSelected <= kLast ? m_nSelected : kLast);
  return TRUE;
}

void CRankDlg::OnOK() {
  m_nSelected = GetCheckedRadioButton(kFirst, kLast);
  EndDialog(IDOK);
}
