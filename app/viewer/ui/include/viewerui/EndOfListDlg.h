#pragma once
// The question at either end of the viewer's list: four picture buttons
// (wrap around, close, neighbouring folder, stay) and a do-not-ask-again
// box. A button stores its choice in the preferences and closes the
// dialog; closing it any other way stores nothing.

#include <array>

#include "appcore/Preferences.h"
#include "appdialogs/ThemedButton.h"
#include "appdialogs/UxTheme.h"
#include "platform/uiframe/Dialog.h"
#include "viewer/EndOfList.h"

class CEndOfListDlg : public CDialog {
 public:
  // `atEnd`: after next on the last picture (else previous on the first).
  CEndOfListDlg(bool atEnd, appcore::CPreferences& prefs, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int Choice() const { return m_nChoice; }

 private:
  void OnChoice(int choice);

  bool m_bAtEnd;
  appcore::CPreferences& m_prefs;
  CUxTheme m_theme;
  std::array<CThemedButton*, viewer::kChoiceCount> m_buttons{};
  int m_nDontAsk = 0;
  int m_nChoice = 3;
};

// Asks when the preferences say so, then answers what to do.
viewer::EndAction RunEndOfListAction(bool atEnd, appcore::CPreferences& prefs);
