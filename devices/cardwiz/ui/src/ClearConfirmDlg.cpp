/*
 * Shows the source about to be cleared as one line of text and lets the user change it in
 * CClearSourceDlg. ShowSource rebuilds the line from the kept format and the current settings, at
 * the start and after each accepted change. ChangeSource hands the settings over as copies and
 * takes them back only on IDOK, so cancelling changes nothing.
 */
#include "cardwizui/ClearConfirmDlg.h"

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SharedHelpers.h"
#include "cardwizui/ClearSourceDlg.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kClearConfirmTemplate = res::Cardwiz_Res::dialog::ClearConfirmDialog;
constexpr int kSourceLine = res::Cardwiz_Res::ClearConfirmDialog::SourceLine;
constexpr int kChangeSource = res::Cardwiz_Res::ClearConfirmDialog::ChangeSource;
}  // namespace

CClearConfirmDlg::CClearConfirmDlg(wxWindow* parent, std::function<std::string(int drive)> driveRoot)
    : CDialog(kClearConfirmTemplate, parent, cardwiz::ResourceInstance()), m_driveRoot(std::move(driveRoot)) {
  OnCommand(kChangeSource, [this] { ChangeSource(); });
}

BOOL CClearConfirmDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template's text of the line holds the "%s" the source goes into.
  m_format = GetDlgItemText(kSourceLine);
  ShowSource();
  return TRUE;
}

void CClearConfirmDlg::ShowSource() {
  const cardwiz::ClearSourceLine line = cardwiz::MakeClearSourceLine(m_format, settings, m_driveRoot);
  SetDlgItemText(kSourceLine, line.text.c_str());
  EnableDlgItem(kChangeSource, line.canChooseSource ? TRUE : FALSE);
  // The new text may be longer or shorter, so the window is sized again.
  Fit();
}

void CClearConfirmDlg::ChangeSource() {
  CClearSourceDlg dialog(this);
  dialog.profileFolder = cardwiz::CameraProfileFolder();
  dialog.cameraType = settings.cameraType;
  dialog.bitmapFile = settings.bitmapFile;
  dialog.mode = settings.sourceFolderSelection;
  dialog.drive = settings.drive;
  dialog.sourceFolder = settings.sourceFolder;
  dialog.browseFolder = browseFolder;
  if (dialog.DoModal() != IDOK) return;
  settings.cameraType = dialog.cameraType;
  settings.bitmapFile = dialog.bitmapFile;
  settings.sourceFolderSelection = dialog.mode;
  settings.drive = dialog.drive;
  settings.sourceFolder = dialog.sourceFolder;
  ShowSource();
}
