#include "cardwizui/TwoChoiceDlg.h"

#include "cardwiz/CardwizTexts.h"

namespace {
constexpr UINT kTwoChoiceTemplate = 1013;
constexpr int kTwoChoiceFirst = 1093, kTwoChoiceCheck = 1095;
}  // namespace

CTwoChoiceDlg::CTwoChoiceDlg(wxWindow* parent) : CDialog(kTwoChoiceTemplate, parent, cardwiz::ResourceInstance()) {}

void CTwoChoiceDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kTwoChoiceCheck, check);
  DDX_Radio(pDX, kTwoChoiceFirst, choice);
}
