/*
 * Asks what to do about a file that already exists, showing the caller's text as its path. Each
 * overwrite button ends the dialog with its own id, so the caller can tell one file from all.
 */
#include "cardwizui/FileExistsDlg.h"

#include <wx/app.h>

#include "cardwiz/CardwizTexts.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kFileExistsTemplate = res::Cardwiz_Res::dialog::FileExistsDialog;
constexpr int kExistingPath = res::Cardwiz_Res::FileExistsDialog::ExistingPath;
}  // namespace

CFileExistsDlg::CFileExistsDlg(wxWindow* parent) : CDialog(kFileExistsTemplate, parent, cardwiz::ResourceInstance()) {
  OnCommand(kOverwrite, [this] { EndDialog(kOverwrite); });
  OnCommand(kOverwriteAll, [this] { EndDialog(kOverwriteAll); });
}

BOOL CFileExistsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without an application object the template's title stays.
  if (wxTheApp) SetTitle(wxTheApp->GetAppDisplayName());
  SetDlgItemText(kExistingPath, text.c_str());
  return TRUE;
}
