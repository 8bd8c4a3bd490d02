#pragma once
// The custom shape of the batch conversion's cut (dialog 496): a typed
// ratio such as 4:3, 4/3, 4x3 or 1.5, refused with message 28336 until it
// is one.

#include <string>

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CCustomAspectDlg : public CDialog {
 public:
  CCustomAspectDlg(const std::string& text, wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::string m_strText;  // the normalised text after OK
  float m_fRatio = 0;
};

constexpr UINT kMsgBadAspect = res::Vmb_Res::text::BadAspect;
