#include "cardwizui/ClearConfirmDlg.h"

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SharedHelpers.h"

namespace {
constexpr UINT kClearConfirmTemplate = 1005;
constexpr int kSourceLine = 1061;
}  // namespace

CClearConfirmDlg::CClearConfirmDlg(wxWindow* parent, std::function<std::string(int drive)> driveRoot)
    : CDialog(kClearConfirmTemplate, parent, cardwiz::ResourceInstance()), m_driveRoot(std::move(driveRoot)) {}

BOOL CClearConfirmDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template's text of the line holds the "%s" the source goes into.
  const std::string format = GetDlgItemText(kSourceLine);
  SetDlgItemText(kSourceLine, cardwiz::MakeClearSourceLine(format, settings, m_driveRoot).text.c_str());
  Fit();
  return TRUE;
}
