/*
 * Runs the modal questions and reports of an upload. Each dialog takes its text or names in the
 * constructor and puts them into the controls in OnInitDialog. Answers go back to the caller
 * through the EndDialog code and through members such as m_dontShow and m_settings, which are read
 * after the dialog closes. The album choice also starts from m_settings, so that has to be filled
 * before the dialog opens.
 */
#include "print/UploadDialogs.h"

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

CUploadTooLargeDlg::CUploadTooLargeDlg(wxWindow* parent, std::string text)
    : CDialog(kTemplate, parent), m_text(std::move(text)) {}

BOOL CUploadTooLargeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kText, m_text.c_str());
  // Wrapping comes before Fit, so that the dialog is sized to the broken lines and not to one long
  // line.
  if (auto* t = dynamic_cast<wxStaticText*>(GetDlgItem(kText))) t->Wrap(FromDIP(360));
  Fit();
  return TRUE;
}

CUploadLimitDlg::CUploadLimitDlg(wxWindow* parent, std::string text)
    : CDialog(kTemplate, parent), m_text(std::move(text)) {
  // IDNO stands for the options button; CheckPrepared answers it by opening the options and
  // testing the file again.
  OnControl(kOptions, BN_CLICKED, [this] { EndDialog(IDNO); });
}

BOOL CUploadLimitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kText, m_text.c_str());
  if (auto* t = dynamic_cast<wxStaticText*>(GetDlgItem(kText))) t->Wrap(FromDIP(360));
  Fit();
  return TRUE;
}

void CUploadLimitDlg::OnOK() {
  m_dontShow = IsDlgButtonChecked(kDontShow) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

CAlbumChoiceDlg::CAlbumChoiceDlg(wxWindow* parent, std::vector<std::string> albums)
    : CDialog(kTemplate, parent), m_albums(std::move(albums)) {
  for (int id : {kDefault, kNew, kExisting})
    OnControl(static_cast<UINT>(id), BN_CLICKED, [this] { ApplyModeRule(); });
}

BOOL CAlbumChoiceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kAlbums));
  if (combo) {
    for (const auto& a : m_albums) combo->Append(wxString::FromUTF8(a));
    if (!m_albums.empty()) {
      int pick = 0;
      // With no matching name the first album stays picked; with duplicate names the last match
      // wins.
      for (size_t i = 0; i < m_albums.size(); ++i)
        if (m_albums[i] == m_settings.albumName) pick = static_cast<int>(i);
      combo->SetSelection(pick);
    }
  }
  if (m_albums.empty()) {
    EnableDlgItem(kExisting, FALSE);
    if (m_settings.albumMode == 2) m_settings.albumMode = 0;
  }
  const int mode = m_settings.albumMode >= 0 && m_settings.albumMode <= 2 ? m_settings.albumMode : 0;
  // This relies on consecutive radio ids: mode 1 checks kDefault + 1. A stored mode of 7 has
  // already become 0.
  CheckRadioButton(kDefault, kExisting, kDefault + mode);
  if (mode == 1) SetDlgItemText(kNewName, m_settings.albumName.c_str());
  CheckDlgButton(kDontAsk, m_settings.showAlbumDialog ? BST_UNCHECKED : BST_CHECKED);
  ApplyModeRule();
  return TRUE;
}

// With no radio checked the difference is negative and matches neither mode, so both fields are
// disabled.
void CAlbumChoiceDlg::ApplyModeRule() {
  const int mode = GetCheckedRadioButton(kDefault, kExisting) - kDefault;
  EnableDlgItem(kNewName, mode == 1);
  EnableDlgItem(kAlbums, mode == 2);
}

void CAlbumChoiceDlg::OnOK() {
  int mode = GetCheckedRadioButton(kDefault, kExisting) - kDefault;
  if (mode < 0 || mode > 2) mode = 0;
  m_settings.albumMode = mode;
  // The box means the opposite of the flag: checked stores FALSE.
  m_settings.showAlbumDialog = IsDlgButtonChecked(kDontAsk) == BST_CHECKED ? FALSE : TRUE;
  if (mode == 1) {
    m_settings.albumName = GetDlgItemText(kNewName);
  } else if (mode == 2) {
    auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kAlbums));
    const int sel = combo ? combo->GetSelection() : -1;
    m_settings.albumName = sel >= 0 ? std::string(combo->GetString(static_cast<unsigned>(sel)).utf8_str()) : "";
  } else {
    m_settings.albumName.clear();
  }
  EndDialog(IDOK);
}

CFailedFilesDlg::CFailedFilesDlg(wxWindow* parent, std::vector<std::string> names)
    : CDialog(kTemplate, parent), m_names(std::move(names)) {}

BOOL CFailedFilesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kList)))
    for (const auto& n : m_names) list->Append(wxString::FromUTF8(n));
  return TRUE;
}
