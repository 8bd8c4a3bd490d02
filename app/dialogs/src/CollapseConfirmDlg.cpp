#include "appdialogs/CollapseConfirmDlg.h"

#include "ConfirmSetting.h"

namespace {
constexpr const char* kCollapse = "Collapse";
constexpr int kDontAsk = 521;
}  // namespace

BOOL IsCollapseConfirmEnabled() { return appdialogs::ReadAskSetting(kCollapse); }

CCollapseConfirmDlg::CCollapseConfirmDlg(wxWindow* parent) : CDialog(307, parent) {}

void CCollapseConfirmDlg::OnOK() {
  appdialogs::WriteAskSetting(kCollapse, IsDlgButtonChecked(kDontAsk) == BST_CHECKED);
  EndDialog(IDOK);
}
