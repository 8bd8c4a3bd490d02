#pragma once
// How large pictures are sent: converted to the standard limits, unchanged,
// or converted to the user's limits: the longest side in pixels (10 to 1024)
// and the size in kilobytes (1 to 500), each behind a check box. Its OK
// and Cancel are kOk and kCancel, not the standard buttons.

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CEmailOptionDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::EmailOptionDialog;
  static constexpr int kConvertStandard = res::Vmb_Res::EmailOptionDialog::ConvertStandard;
  static constexpr int kSendUnchanged = res::Vmb_Res::EmailOptionDialog::SendUnchanged;
  static constexpr int kConvertOwn = res::Vmb_Res::EmailOptionDialog::ConvertOwn;
  static constexpr int kUseMaxDim = res::Vmb_Res::EmailOptionDialog::UseMaxDim;
  static constexpr int kUseMaxSize = res::Vmb_Res::EmailOptionDialog::UseMaxSize;
  static constexpr int kMaxDim = res::Vmb_Res::EmailOptionDialog::MaxDim;
  static constexpr int kMaxSize = res::Vmb_Res::EmailOptionDialog::MaxSize;
  static constexpr int kNote = res::Vmb_Res::EmailOptionDialog::Note;
  static constexpr int kOk = res::Vmb_Res::EmailOptionDialog::Ok;
  static constexpr int kCancel = res::Vmb_Res::EmailOptionDialog::Cancel;

  explicit CEmailOptionDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_sendSelect = 1;
  int m_useMaxDim = 0;
  int m_useMaxSize = 1;
  int m_maxDim = 500;
  int m_maxSize = 100;

 private:
  // Reads the controls back and enables the limits for choice 2 only.
  void UpdateEnabling(bool readBack);
};
