/*
 * Asks for an aspect ratio as text and ends with IDOK only once metadata::ParseCustomAspect
 * accepts it, keeping the parsed text and ratio in members.
 */
#include "metadataui/CustomAspectDlg.h"

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "metadata/BatchOptions.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kRatioEdit = res::Vmb_Res::CustomAspectDialog::RatioEdit;
}  // namespace

CCustomAspectDlg::CCustomAspectDlg(const std::string& text, wxWindow* parent)
    : CDialog(res::Vmb_Res::dialog::CustomAspectDialog, parent), m_strText(text) {}

BOOL CCustomAspectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kRatioEdit, m_strText.c_str());
  GotoDlgCtrl(kRatioEdit);
  return FALSE;  // the edit has the focus
}

void CCustomAspectDlg::OnOK() {
  const std::string typed = GetDlgItemText(kRatioEdit);
  const std::optional<metadata::CustomAspect> aspect = metadata::ParseCustomAspect(typed);
  // Rejected input keeps the dialog open and leaves both members as they were; the message quotes
  // what was typed.
  if (!aspect) {
    const std::string text = appcommon::FormatText(appcore::LoadAppString(kMsgBadAspect), {typed});
    appcore::ShowMessageBoxText(GetSafeHwnd(), MB_OK | MB_ICONEXCLAMATION, text.c_str());
    GotoDlgCtrl(kRatioEdit);
    return;
  }
  // The parser's form of the text replaces the typed one.
  m_strText = aspect->text;
  m_fRatio = aspect->ratio;
  EndDialog(IDOK);
}
