/*
 * Lets the user edit a caller's string in a modal dialog. DoModal keeps the pointer, OnInitDialog
 * shows the string, and OnOK writes the edit back only on the way to IDOK.
 */
#include "appdialogs/TextInputDlg.h"

#include <wx/textctrl.h>

#include "appcommon/AppText.h"
#include "res/Vmb_Res.h"

namespace {
constexpr int kEdit = res::Vmb_Res::TextInputDialog::Edit;
}

CTextInputDlg::CTextInputDlg(UINT nIDTemplate, wxWindow* parent) : CDialog(nIDTemplate, parent) {}

BOOL CTextInputDlg::SetCaption(UINT textId) {
  m_strCaption = appcommon::LoadAppText(textId);
  return m_strCaption.empty() ? FALSE : TRUE;
}

INT_PTR CTextInputDlg::DoModal(std::string* text, BOOL cancelIfUnchanged) {
  m_pText = text;
  m_bCancelIfUnchanged = cancelIfUnchanged;
  return CDialog::DoModal();
}

BOOL CTextInputDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strCaption.empty()) SetTitle(wxString::FromUTF8(m_strCaption));
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kEdit))) edit->SetMaxLength(kMaxChars);
  SetDlgItemText(kEdit, m_pText ? m_pText->c_str() : "");
  GotoDlgCtrl(kEdit);
  return FALSE;
}

void CTextInputDlg::OnOK() {
  m_strEdit = GetDlgItemText(kEdit);
  // With the flag set, confirming "holiday" as "holiday" answers IDCANCEL, so the caller can treat
  // an unchanged text like a cancelled dialog.
  if (m_bCancelIfUnchanged && m_pText && m_strEdit == *m_pText) {
    EndDialog(IDCANCEL);
    return;
  }
  if (m_pText) *m_pText = m_strEdit;
  EndDialog(IDOK);
}
