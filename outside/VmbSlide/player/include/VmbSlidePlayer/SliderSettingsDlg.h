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
#include "res/Vmb_Res.h"

class CSliderSettingsDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::SlideshowSettingsDialog;
  // Control numbers.
  static constexpr int kSeconds = res::Vmb_Res::SlideshowSettingsDialog::ShowEachSlideEdit;  // seconds per slide
  static constexpr int kSecondsSpin = res::Vmb_Res::SlideshowSettingsDialog::Spin651;
  static constexpr int kTransition = res::Vmb_Res::SlideshowSettingsDialog::EffectChoice;        // SS_TRANSITION_*
  static constexpr int kTransitionLength = res::Vmb_Res::SlideshowSettingsDialog::LengthSlider;  // tenths of a second
  static constexpr int kTransitionText = res::Vmb_Res::SlideshowSettingsDialog::Label602;  // the length in seconds
  static constexpr int kLoop = res::Vmb_Res::SlideshowSettingsDialog::LoopStartAgainCheck;
  static constexpr int kRandom = res::Vmb_Res::SlideshowSettingsDialog::PlaySlidesInCheck;
  static constexpr int kFitToScreen = res::Vmb_Res::SlideshowSettingsDialog::FitPicturesToCheck;
  static constexpr int kShowCaption = res::Vmb_Res::SlideshowSettingsDialog::ShowCaptionsCheck;
  static constexpr int kShowFileName = res::Vmb_Res::SlideshowSettingsDialog::ShowFileNameCheck;
  static constexpr int kVideoSound = res::Vmb_Res::SlideshowSettingsDialog::PlaySoundOfCheck;
  static constexpr int kNarration = res::Vmb_Res::SlideshowSettingsDialog::PlayNarrationsCheck;
  static constexpr int kBackground = res::Vmb_Res::SlideshowSettingsDialog::Panel603;  // the colour's swatch
  static constexpr int kBackgroundButton = res::Vmb_Res::SlideshowSettingsDialog::ColourButton;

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
