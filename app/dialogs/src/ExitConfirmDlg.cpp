/*
 * Asks before exit and keeps the user's "don't ask" choice under the "Exit" setting.
 */
#include "appdialogs/ExitConfirmDlg.h"

#include "ConfirmSetting.h"
#include "res/Vmb_Res.h"

namespace {
constexpr const char* kExit = "Exit";
constexpr int kDontAsk = res::Vmb_Res::ExitConfirmDialog::DontAsk;
}  // namespace

BOOL IsExitConfirmEnabled() { return appdialogs::ReadAskSetting(kExit); }

CExitConfirmDlg::CExitConfirmDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::ExitConfirmDialog, parent) {}

void CExitConfirmDlg::OnOK() {
  // Only OK stores the choice; the setting is written before the dialog ends.
  appdialogs::WriteAskSetting(kExit, IsDlgButtonChecked(kDontAsk) == BST_CHECKED);
  EndDialog(IDOK);
}
