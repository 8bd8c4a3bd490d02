/*
 * Asks for a destination: the current folder (rule 4, useCurrentFolder 1) or a named one (rule 3,
 * useCurrentFolder 0). The handlers change both members together, and Browse or entering the edit
 * selects the named folder too. The opening radio follows useCurrentFolder alone and leaves rule
 * as it was, so a caller has to set the two to agree.
 */
#include "cardwizui/WizardDestinationDlg.h"

#include <wx/textctrl.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwizui/DriveSearch.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kDestDestinationTemplate = res::Cardwiz_Res::dialog::DestinationDialog;
constexpr int kDestCurrent = res::Cardwiz_Res::DestinationDialog::Current,
              kDestNamed = res::Cardwiz_Res::DestinationDialog::Named,
              kDestFolderEdit = res::Cardwiz_Res::DestinationDialog::FolderEdit,
              kDestBrowse = res::Cardwiz_Res::DestinationDialog::BrowseButton;
constexpr size_t kDestMaxFolder = 256;
}  // namespace

CWizardDestinationDlg::CWizardDestinationDlg(wxWindow* parent)
    : CDialog(kDestDestinationTemplate, parent, cardwiz::ResourceInstance()) {
  OnCommand(kDestCurrent, [this] { rule = 4, useCurrentFolder = 1; });
  OnCommand(kDestNamed, [this] { ChooseNamed(); });
  OnCommand(kDestBrowse, [this] {
    // Switching comes before browsing, so the named folder stays selected even if no folder is
    // picked.
    ChooseNamed();
    std::string folder = GetDlgItemText(kDestFolderEdit);
    if (cardwizui::BrowseForFolder(this, folder)) SetDlgItemText(kDestFolderEdit, folder.c_str());
  });
}

void CWizardDestinationDlg::ChooseNamed() {
  rule = 3, useCurrentFolder = 0;
  // Browse and the edit's focus arrive here without a click on the radio, so it is moved by hand.
  CheckRadioButton(kDestCurrent, kDestNamed, kDestNamed);
}

BOOL CWizardDestinationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window carries its template's number, which radio 1012 shares:
  // controls are looked up by number, so the window gives it up.
  SetId(wxID_ANY);
  SetDlgItemText(kDestFolderEdit, specifiedFolder.c_str());
  CheckRadioButton(kDestCurrent, kDestNamed, useCurrentFolder == 1 ? kDestCurrent : kDestNamed);
  platform::LimitEditText(GetDlgItem(kDestFolderEdit), 260);
  // Going to the folder's edit means that folder.
  if (wxWindow* edit = GetDlgItem(kDestFolderEdit))
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      ChooseNamed();
      // Without Skip the edit would miss its own focus handling.
      e.Skip();
    });
  return TRUE;
}

void CWizardDestinationDlg::OnOK() {
  specifiedFolder = GetDlgItemText(kDestFolderEdit).substr(0, kDestMaxFolder);
  // A blank folder matters for rule 3 alone; returning before EndDialog keeps the dialog open for
  // another try.
  if (rule == 3 && cardwizui::Trimmed(specifiedFolder).empty()) {
    MessageBox(GetSafeHwnd(), cardwiz::LoadText(cardwiz::kTextNoFolder).c_str(), nullptr, MB_OK | MB_ICONWARNING);
    return;
  }
  if (rule == 3) specifiedFolder = cardwizui::Trimmed(specifiedFolder);
  EndDialog(IDOK);
}
