#pragma once
// A note before sending: two texts and a check box that turns the note off
// for later sends. Standard OK and Cancel.

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CEmailNoteDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::EmailNoteDialog;
  static constexpr int kText1 = res::Vmb_Res::EmailNoteDialog::Label601;
  static constexpr int kText2 = res::Vmb_Res::EmailNoteDialog::Label602;
  static constexpr int kDontShow = res::Vmb_Res::EmailNoteDialog::DontShow;

  explicit CEmailNoteDlg(wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  std::string m_text1;
  std::string m_text2;
  int m_dontShow = 0;
};
