/*
 * Exchanges a check box and a radio group with the members check and choice.
 */
#include "cardwizui/TwoChoiceDlg.h"

#include "cardwiz/CardwizTexts.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kTwoChoiceTemplate = res::Cardwiz_Res::dialog::TwoChoiceDialog;
constexpr int kTwoChoiceFirst = res::Cardwiz_Res::TwoChoiceDialog::First,
              kTwoChoiceCheck = res::Cardwiz_Res::TwoChoiceDialog::Check;
}  // namespace

CTwoChoiceDlg::CTwoChoiceDlg(wxWindow* parent) : CDialog(kTwoChoiceTemplate, parent, cardwiz::ResourceInstance()) {}

void CTwoChoiceDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kTwoChoiceCheck, check);
  // choice is the zero-based position within the radio group that begins at First, with -1 meaning
  // none is selected.
  DDX_Radio(pDX, kTwoChoiceFirst, choice);
}
