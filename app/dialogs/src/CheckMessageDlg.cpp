/*
 * Shows a message with a check box and up to three buttons; DoDataExchange ties the message and
 * the tick to m_strMessage and m_nCheck.
 */
#include "appdialogs/CheckMessageDlg.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kMessage = res::Vmb_Res::CheckMessageDialog::Message;
constexpr int kCheck = res::Vmb_Res::CheckMessageDialog::Check;
constexpr int kOther = res::Vmb_Res::CheckMessageDialog::Other;
}  // namespace

CCheckMessageDlg::CCheckMessageDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::CheckMessageDialog, parent) {
  // The third button reads the controls back and ends like OK.
  OnControl(kOther, BN_CLICKED, [this] { OnOK(); });
}

void CCheckMessageDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, kMessage, m_strMessage);
  DDX_Check(pDX, kCheck, m_nCheck);
}

BOOL CCheckMessageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // An empty m_strButton1 or m_strButton2 keeps the caption the dialog template gave that button.
  if (!m_strButton1.empty()) SetDlgItemText(IDOK, m_strButton1.c_str());
  if (!m_strButton2.empty()) SetDlgItemText(IDCANCEL, m_strButton2.c_str());
  return TRUE;
}
