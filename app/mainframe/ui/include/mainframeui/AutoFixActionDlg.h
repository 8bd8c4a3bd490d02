#pragma once
// How auto-enhance saves its results: three picture buttons
// (write over the file, ask for each file, save beside it under a new name,
// in that order) and a do-not-ask-again box. A button stores its action
// and the box's answer in the preferences and closes the dialog with OK.

#include <array>

#include "appcore/Preferences.h"
#include "appdialogs/ThemedButton.h"
#include "appdialogs/UxTheme.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CAutoFixActionDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::Vmb_Res::dialog::AutoFixActionDialog;
  static constexpr int kFirstButton = res::Vmb_Res::AutoFixActionDialog::FirstButton;
  static constexpr int kDontAskAgainBox = res::Vmb_Res::AutoFixActionDialog::DontAskAgainBox;
  static constexpr int kActionCount = 3;
  static constexpr UINT kFirstBitmap = 161;
  static constexpr UINT kIdsDontAskAgain = res::Vmb_Res::text::DontAskAgain;

  explicit CAutoFixActionDlg(appcore::CPreferences& prefs, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int Action() const { return m_nAction; }

 private:
  void OnAction(int action);

  appcore::CPreferences& m_prefs;
  CUxTheme m_theme;
  std::array<CThemedButton*, kActionCount> m_buttons{};
  int m_nDontAsk = 0;
  int m_nAction = 0;
};
