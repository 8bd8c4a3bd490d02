#include "print/EmailNoteDlg.h"

#include <wx/stattext.h>

#include "platform/uiframe/DialogControls.h"

CEmailNoteDlg::CEmailNoteDlg(wxWindow* parent) : CDialog(kTemplate, parent) {}

BOOL CEmailNoteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kText1, m_text1.c_str());
  SetDlgItemText(kText2, m_text2.c_str());
  for (int id : {kText1, kText2})
    if (auto* text = dynamic_cast<wxStaticText*>(GetDlgItem(id))) text->Wrap(FromDIP(380));
  Fit();
  return TRUE;
}

void CEmailNoteDlg::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, kDontShow, m_dontShow); }
