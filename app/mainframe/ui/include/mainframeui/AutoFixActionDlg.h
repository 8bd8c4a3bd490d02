#pragma once
// How auto-enhance saves its results (dialog 293): three picture buttons
// (581 write over the file, 582 ask for each file, 583 save beside it under
// a new name) and a do-not-ask-again box (521). A button stores its action
// and the box's answer in the preferences and closes the dialog with OK.

#include <array>

#include "appcore/Preferences.h"
#include "appdialogs/ThemedButton.h"
#include "appdialogs/UxTheme.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CAutoFixActionDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 293;
  static constexpr int kFirstButton = 581;
  static constexpr int kDontAskAgainBox = 521;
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
