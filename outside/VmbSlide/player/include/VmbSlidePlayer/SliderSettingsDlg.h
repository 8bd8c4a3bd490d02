#pragma once
// The settings of a slideshow as its user edits them: seconds per slide,
// the transition and its length, play order and looping, the texts shown
// over the slides, the background colour, the sounds that play and how
// pictures fit the screen. It works on a copy; the caller's record is
// written only when the dialog ends with OK (vmbShowSilderDB).

#include <cstdint>
#include <functional>
#include <utility>

#include "VmbSlide/VmbSlide.h"
#include "platform/uiframe/Dialog.h"

class CSliderSettingsDlg : public CDialog {
 public:
  static constexpr UINT IDD = 304;
  // Control numbers.
  static constexpr int kSeconds = 541;          // seconds per slide
  static constexpr int kSecondsSpin = 651;
  static constexpr int kTransition = 671;       // SS_TRANSITION_*
  static constexpr int kTransitionLength = 722; // tenths of a second
  static constexpr int kTransitionText = 602;   // the length in seconds
  static constexpr int kLoop = 521;
  static constexpr int kRandom = 522;
  static constexpr int kFitToScreen = 523;
  static constexpr int kShowCaption = 524;
  static constexpr int kShowFileName = 525;
  static constexpr int kVideoSound = 526;
  static constexpr int kNarration = 527;
  static constexpr int kBackground = 603;       // the colour's swatch
  static constexpr int kBackgroundButton = 581;

  explicit CSliderSettingsDlg(const CSliderData& settings, wxWindow* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Who picks the background colour: answers true with the colour chosen.
  // By default the colour chooser of the common library.
  using ColourChooser = std::function<bool(HWND owner, COLORREF& colour)>;
  void SetColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }

  // The edited copy (complete after OK).
  const CSliderData& Settings() const { return m_settings; }

 private:
  void ShowLength();
  void ShowBackground();
  void UpdateControls();
  void OnChooseBackground();

  CSliderData m_settings;
  ColourChooser m_chooseColour;
  int m_nTransitionChoice = 0;
  int m_nLength = SS_MIN_TRANSITION_TENTHS;
};
