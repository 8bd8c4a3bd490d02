#include "appdialogs/RenameDlg.h"

#include <wx/textctrl.h>

#include "appcommon/AppText.h"
#include "appcommon/NameRules.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kCurrent = res::Vmb_Res::RenameDialog::Current;
constexpr int kNew = res::Vmb_Res::RenameDialog::New;
constexpr int kMaxName = 260;
}  // namespace

CRenameDlg::CRenameDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::RenameDialog, parent) {}

BOOL CRenameDlg::OnInitDialog() {
  // No data exchange here: the controls are filled by hand.
  SetDlgItemText(kCurrent, m_strName.c_str());
  std::string base;
  appcommon::SplitNameExtension(m_strName, base, m_strExt);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kNew))) edit->SetMaxLength(kMaxName);
  SetDlgItemText(kNew, base.c_str());
  GotoDlgCtrl(kNew);
  return FALSE;
}

void CRenameDlg::OnOK() {
  m_strName = GetDlgItemText(kCurrent);
  m_strNewName = GetDlgItemText(kNew);
  const UINT refusal = appcommon::CheckNewFileName(m_strNewName);
  if (refusal) {
    appcommon::ShowAppText(GetSafeHwnd(), refusal, MB_OK | MB_ICONEXCLAMATION);
    // A leading blank is only pointed out; the other refusals put the
    // caret back into the name.
    if (refusal != appcommon::kRenameLeadingBlankText) GotoDlgCtrl(kNew);
    return;
  }
  m_strNewName += m_strExt;
  EndDialog(IDOK);
}
