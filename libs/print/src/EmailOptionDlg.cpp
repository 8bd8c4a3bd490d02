#include "print/EmailOptionDlg.h"

#include <wx/stattext.h>

#include "appcommon/AppText.h"
#include "platform/uiframe/DialogControls.h"
#include "print/SendFilesByEmail.h"

namespace {

// The limits' check boxes and the windows after each that belong to it.
constexpr int kLimitWindows[] = {CEmailOptionDlg::kUseMaxDim,  CEmailOptionDlg::kMaxDim,
                                 res::Vmb_Res::EmailOptionDialog::Pixels10ToLabel,
                                 CEmailOptionDlg::kUseMaxSize, CEmailOptionDlg::kMaxSize,
                                 res::Vmb_Res::EmailOptionDialog::KB1ToLabel};

}  // namespace

CEmailOptionDlg::CEmailOptionDlg(wxWindow* parent) : CDialog(kTemplate, parent) {
  OnControl(kOk, BN_CLICKED, [this] { OnOK(); });
  OnControl(kCancel, BN_CLICKED, [this] { OnCancel(); });
  for (int id : {kConvertStandard, kSendUnchanged, kConvertOwn, kUseMaxDim, kUseMaxSize})
    OnControl(static_cast<UINT>(id), BN_CLICKED, [this] { UpdateEnabling(true); });
}

BOOL CEmailOptionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string note = appcommon::LoadAppText(emailsend::kTextOptionsNote);
  if (!note.empty()) SetDlgItemText(kNote, note.c_str());
  if (auto* text = dynamic_cast<wxStaticText*>(GetDlgItem(kNote))) text->Wrap(FromDIP(380));
  UpdateEnabling(false);
  Fit();
  return TRUE;
}

void CEmailOptionDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, kConvertStandard, m_sendSelect);
  DDX_Check(pDX, kUseMaxDim, m_useMaxDim);
  DDX_Check(pDX, kUseMaxSize, m_useMaxSize);
  DDX_Text(pDX, kMaxDim, m_maxDim);
  DDV_MinMaxInt(pDX, m_maxDim, 10, 1024);
  DDX_Text(pDX, kMaxSize, m_maxSize);
  DDV_MinMaxInt(pDX, m_maxSize, 1, 500);
}

void CEmailOptionDlg::UpdateEnabling(bool readBack) {
  if (readBack && !UpdateData(TRUE)) return;
  const bool own = m_sendSelect == 2;
  for (int id : kLimitWindows) EnableDlgItem(id, own);
  if (own) {
    EnableDlgItem(kMaxDim, m_useMaxDim != 0);
    EnableDlgItem(kMaxSize, m_useMaxSize != 0);
  }
}
