#include "appdialogs/ExitConfirmDlg.h"

#include "ConfirmSetting.h"

namespace {
constexpr const char* kExit = "Exit";
constexpr int kDontAsk = 521;
}  // namespace

BOOL IsExitConfirmEnabled() { return appdialogs::ReadAskSetting(kExit); }

CExitConfirmDlg::CExitConfirmDlg(wxWindow* parent) : CDialog(361, parent) {}

void CExitConfirmDlg::OnOK() {
  appdialogs::WriteAskSetting(kExit, IsDlgButtonChecked(kDontAsk) == BST_CHECKED);
  EndDialog(IDOK);
}
