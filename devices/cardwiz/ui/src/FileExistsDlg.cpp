#include "cardwizui/FileExistsDlg.h"

#include <wx/app.h>

#include "cardwiz/CardwizTexts.h"

namespace {
constexpr UINT kFileExistsTemplate = 1008;
constexpr int kExistingPath = 1097;
}  // namespace

CFileExistsDlg::CFileExistsDlg(wxWindow* parent) : CDialog(kFileExistsTemplate, parent, cardwiz::ResourceInstance()) {
  OnCommand(kOverwrite, [this] { EndDialog(kOverwrite); });
  OnCommand(kOverwriteAll, [this] { EndDialog(kOverwriteAll); });
}

BOOL CFileExistsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (wxTheApp) SetTitle(wxTheApp->GetAppDisplayName());
  SetDlgItemText(kExistingPath, text.c_str());
  return TRUE;
}
