// The slideshow settings dialog and the library call that shows it.

#include "VmbSlidePlayer/SliderSettingsDlg.h"

#include <wx/spinbutt.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "k32Comm/ColorChooser.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Controls.h"

// Lets the user edit a slideshow record in a modal dialog and hands it back only when OK changed
// something. The constructor ties control events to their handlers, OnInitDialog sets the ranges
// and fills the controls, and DoDataExchange moves values between the controls and m_settings in
// both directions. The background colour takes another way: OnChooseBackground puts it into
// m_settings at once. The caller's record stays untouched until vmbShowSilderDB has seen OK and
// found a difference, so Cancel has nothing to undo.
CSliderSettingsDlg::CSliderSettingsDlg(const CSliderData& settings, wxWindow* parent)
    : CDialog(IDD, parent), m_settings(settings) {
  OnControl(kTransition, CBN_SELCHANGE, [this] { UpdateControls(); });
  OnControl(kTransitionLength, NM_SLIDERCHANGE, [this] { ShowLength(); });
  OnControl(kBackgroundButton, BN_CLICKED, [this] { OnChooseBackground(); });
  // A number typed into the edit is where the spin goes on from.
  OnControl(kSeconds, EN_CHANGE, [this] {
    BOOL ok = FALSE;
    const int typed = int(GetDlgItemInt(kSeconds, &ok, FALSE));
    // Text that is no number leaves the spin where it was; a number beyond the bounds moves it
    // only as far as the nearer bound.
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetDlgItem(kSecondsSpin)); spin && ok)
      spin->SetValue(std::clamp(typed, SS_MIN_INTERVAL, SS_MAX_INTERVAL));
  });
}

BOOL CSliderSettingsDlg::OnInitDialog() {
  // The ranges go in before the base call, which fills the controls through DoDataExchange: a
  // position set under another range could be cut to that one. ShowLength and UpdateControls read
  // the filled controls back, so they come after it.
  CSpinButtonCtrl(this, kSecondsSpin).SetRange(SS_MIN_INTERVAL, SS_MAX_INTERVAL);
  CSliderCtrl(this, kTransitionLength).SetRange(SS_MIN_TRANSITION_TENTHS, SS_MAX_TRANSITION_TENTHS);
  CDialog::OnInitDialog();
  CSpinButtonCtrl spin(this, kSecondsSpin);
  spin.SetBuddy(this, kSeconds);
  ShowLength();
  ShowBackground();
  UpdateControls();
  return TRUE;
}

void CSliderSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CSliderData& s = m_settings;
  // A record from elsewhere may hold values the dialog does not offer:
  // they are shown within its bounds.
  int seconds = std::clamp(s.m_nInterval, SS_MIN_INTERVAL, SS_MAX_INTERVAL);
  if (!pDX->m_bSaveAndValidate) {
    m_nTransitionChoice = s.m_nTransition != SS_TRANSITION_NONE ? 1 : 0;
    m_nLength = std::clamp(s.m_nTransitionSpeed, SS_MIN_TRANSITION_TENTHS, SS_MAX_TRANSITION_TENTHS);
  }
  DDX_Text(pDX, kSeconds, seconds);
  DDV_MinMaxInt(pDX, seconds, SS_MIN_INTERVAL, SS_MAX_INTERVAL);
  DDX_CBIndex(pDX, kTransition, m_nTransitionChoice);
  DDX_Slider(pDX, kTransitionLength, m_nLength);
  DDX_Check(pDX, kLoop, s.m_bLoop);
  DDX_Check(pDX, kRandom, s.m_bRandom);
  DDX_Check(pDX, kFitToScreen, s.m_bFitToScreen);
  DDX_Check(pDX, kShowCaption, s.m_bShowCaption);
  DDX_Check(pDX, kShowFileName, s.m_bShowFileName);
  DDX_Check(pDX, kVideoSound, s.m_bPlayVideoSound);
  DDX_Check(pDX, kNarration, s.m_bPlayNarration);
  if (!pDX->m_bSaveAndValidate) return;
  // The clamped value is stored, so OK on an interval of 0, shown as 1, writes 1 and counts as a
  // change even if the user touched nothing.
  s.m_nInterval = seconds;
  s.m_nTransitionSpeed = std::clamp(m_nLength, SS_MIN_TRANSITION_TENTHS, SS_MAX_TRANSITION_TENTHS);
  // Every effect number other than none plays as the cross-fade: one the
  // record already holds stays as it is.
  if (m_nTransitionChoice == 0)
    s.m_nTransition = SS_TRANSITION_NONE;
  else if (s.m_nTransition == SS_TRANSITION_NONE)
    s.m_nTransition = SS_TRANSITION_CROSSFADE;
}

void CSliderSettingsDlg::ShowLength() {
  const int tenths = CSliderCtrl(this, kTransitionLength).GetPos();
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  SetDlgItemText(kTransitionText, text);
}

void CSliderSettingsDlg::ShowBackground() {
  if (wxWindow* swatch = GetDlgItem(kBackground)) {
    const uint32_t c = m_settings.m_crBackground;
    // COLORREF keeps red in the lowest byte: 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
    swatch->SetBackgroundColour(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    swatch->Refresh();
  }
}

void CSliderSettingsDlg::UpdateControls() {
  const bool fade = CComboBox(this, kTransition).GetCurSel() > 0;
  EnableDlgItem(kTransitionLength, fade);
  EnableDlgItem(kTransitionText, fade);
}

void CSliderSettingsDlg::OnChooseBackground() {
  // The chooser works on a copy, so a colour it wrote before being cancelled does not reach the
  // record.
  COLORREF colour = m_settings.m_crBackground;
  const bool chosen =
      m_chooseColour ? m_chooseColour(GetSafeHwnd(), colour) : k32ChooseColor(GetSafeHwnd(), &colour) != FALSE;
  if (!chosen) return;
  m_settings.m_crBackground = colour & 0x00FFFFFF;
  ShowBackground();
}

BOOL vmbShowSilderDB(void* ownerWindow, CSliderData* settings) {
  if (!settings) return FALSE;
  // The owner may come as a window's handle or as the window itself.
  wxWindow* owner = platform::ui::GetHandleWindow(static_cast<HWND>(ownerWindow));
  if (!owner) owner = static_cast<wxWindow*>(ownerWindow);
  CSliderSettingsDlg dlg(*settings, owner);
  if (dlg.DoModal() != IDOK) return FALSE;
  if (std::memcmp(&dlg.Settings(), settings, sizeof *settings) == 0) return FALSE;
  *settings = dlg.Settings();
  return TRUE;
}
