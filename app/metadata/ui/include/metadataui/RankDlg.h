#pragma once
// Chooses a picture's rank (dialog 15120): radio buttons 501 to 503 for one
// to three, 504 for none. The caller sets m_nSelected before DoModal and
// reads it after OK (RankToButton and ButtonToRank map ranks).

#include "platform/uiframe/Dialog.h"

class CRankDlg : public CDialog {
 public:
  explicit CRankDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nSelected = 504;
};
