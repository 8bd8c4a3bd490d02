#pragma once
// A list of strings shown for information (dialog 317: message 601, list 701).

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"

class CStringListDlg : public CDialog {
 public:
  explicit CStringListDlg(wxWindow* parent = nullptr);
  // Stores each argument that is given and runs the dialog.
  INT_PTR DoModal(const std::vector<std::string>* strings, LPCSTR message, LPCSTR title);
  INT_PTR DoModal() override { return CDialog::DoModal(); }
  BOOL OnInitDialog() override;

 private:
  // Lets the list scroll sideways to the end of its widest string.
  void WidenListBox();

  std::string m_strTitle;
  std::string m_strMessage;
  const std::vector<std::string>* m_pStrings = nullptr;
};
