#pragma once
// A one-line text input (edit 541, at most 256 characters) on a template
// the caller names (the program uses 467).

#include <string>

#include "platform/uiframe/Dialog.h"

class CTextInputDlg : public CDialog {
 public:
  CTextInputDlg(UINT nIDTemplate, wxWindow* parent = nullptr);
  // Caption from the resource library's text; non-zero when it exists.
  BOOL SetCaption(UINT textId);
  // Shows *text in the edit. IDOK after *text was replaced by the edited
  // text; IDCANCEL when cancelled or, with cancelIfUnchanged, when the text
  // was left as it was (*text is then untouched).
  INT_PTR DoModal(std::string* text, BOOL cancelIfUnchanged = FALSE);
  INT_PTR DoModal() override { return DoModal(m_pText, m_bCancelIfUnchanged); }

  BOOL OnInitDialog() override;
  void OnOK() override;

  static constexpr int kMaxChars = 256;

 private:
  std::string* m_pText = nullptr;
  BOOL m_bCancelIfUnchanged = FALSE;
  std::string m_strCaption;
  std::string m_strEdit;
};
