#pragma once
// Chooses a picture's rank: a radio button each for one to three, the last
// for none. The caller sets m_nSelected before DoModal and
// reads it after OK (RankToButton and ButtonToRank map ranks).

#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CRankDlg : public CDialog {
 public:
  explicit CRankDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nSelected = res::Vmb_Res::RankDialog::LastRank;
};
