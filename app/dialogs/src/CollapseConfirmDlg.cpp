/*
 * Asks before a collapse and keeps the user's "don't ask" choice under the "Collapse" setting.
 */
#include "appdialogs/CollapseConfirmDlg.h"

#include "ConfirmSetting.h"
#include "res/Vmb_Res.h"

namespace {
constexpr const char* kCollapse = "Collapse";
constexpr int kDontAsk = res::Vmb_Res::CollapseConfirmDialog::DontAsk;
}  // namespace

BOOL IsCollapseConfirmEnabled() { return appdialogs::ReadAskSetting(kCollapse); }

CCollapseConfirmDlg::CCollapseConfirmDlg(wxWindow* parent)
    : CDialog(res::Vmb_Res::dialog::CollapseConfirmDialog, parent) {}

void CCollapseConfirmDlg::OnOK() {
  // The choice is stored only here, so leaving without OK does not touch the setting.
  appdialogs::WriteAskSetting(kCollapse, IsDlgButtonChecked(kDontAsk) == BST_CHECKED);
  EndDialog(IDOK);
}
