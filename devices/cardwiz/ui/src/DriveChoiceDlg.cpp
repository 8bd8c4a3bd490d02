/*
 * Lets the user pick one entry of texts; chosen carries the preselected index in and the picked
 * one out. SearchDrives uses it when more than one drive matches.
 */
#include "cardwizui/DriveChoiceDlg.h"

#include <wx/choice.h>

#include "cardwiz/CardwizTexts.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kDriveChoiceTemplate = res::Cardwiz_Res::dialog::DriveChoiceDialog;
constexpr int kSourceList = res::Cardwiz_Res::DriveChoiceDialog::SourceList;
}  // namespace

CDriveChoiceDlg::CDriveChoiceDlg(wxWindow* parent)
    : CDialog(kDriveChoiceTemplate, parent, cardwiz::ResourceInstance()) {
  OnControl(kSourceList, CBN_SELCHANGE, [this] { EnableDlgItem(IDOK, TRUE); });
}

BOOL CDriveChoiceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kSourceList));
  if (list) {
    for (const std::string& t : texts) list->Append(wxString::FromUTF8(t));
    // An index out of range falls back to the last entry: with three texts, -1 becomes 2.
    if (chosen < 0 || chosen >= static_cast<int>(texts.size())) chosen = texts.empty() ? 0 : static_cast<int>(texts.size()) - 1;
    if (!texts.empty()) list->SetSelection(chosen);
  }
  EnableDlgItem(IDOK, chosen != -1 && !texts.empty());
  return TRUE;
}

void CDriveChoiceDlg::OnOK() {
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kSourceList))) chosen = list->GetSelection();
  // Without a selection the index is -1 and the dialog stays open.
  if (chosen < 0) return;
  EndDialog(IDOK);
}
