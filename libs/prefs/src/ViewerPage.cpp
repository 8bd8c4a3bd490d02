/*
 * Runs the viewer page: a set of check boxes, the slide show delay and the zoom list. One table
 * ties each check box to its preference field, and both opening and applying walk it, so a new box
 * needs just a new row. The zoom list is filled in entry order, which lets a selection index
 * convert directly to a ratio and back. Validation only checks the delay; storing is left to
 * Apply, which reads the controls again.
 */
#include "prefs/ViewerPage.h"

#include "PageSupport.h"
#include "platform/MessageBoxCodes.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

struct ViewerCheck {
  int id;
  // A member pointer, so the same row serves to read the field and to write it.
  int appcore::CPreferences::*field;
};
constexpr ViewerCheck kViewerChecks[] = {
    {res::Vmb_Res::ViewerPage::RepeatSlideshowContinuouslyCheck, &appcore::CPreferences::RepeatContinuously},
    {res::Vmb_Res::ViewerPage::FitLargePicturesCheck, &appcore::CPreferences::Resize},
    {res::Vmb_Res::ViewerPage::UseOnePaletteCheck, &appcore::CPreferences::UseComPal},
    {res::Vmb_Res::ViewerPage::ShowPicturesInCheck, &appcore::CPreferences::DisplayTrueColor},
    {res::Vmb_Res::ViewerPage::Check525, &appcore::CPreferences::FullScreen},
    {res::Vmb_Res::ViewerPage::PlaySoundsOfCheck, &appcore::CPreferences::PlaySound},
    {res::Vmb_Res::ViewerPage::OpenPicturesInCheck, &appcore::CPreferences::AlwaysOpen},
    {res::Vmb_Res::ViewerPage::EnlargeSmallPicturesCheck, &appcore::CPreferences::Enlarge},
    {res::Vmb_Res::ViewerPage::AskWhatToCheck, &appcore::CPreferences::ConfirmWhenEndOfFolder},
};
constexpr int kDelay = res::Vmb_Res::ViewerPage::ShowEachPictureEdit;
constexpr int kDelaySpin = res::Vmb_Res::ViewerPage::DelaySpin;
constexpr int kZoom = res::Vmb_Res::ViewerPage::Zoom;
constexpr int kCheckDelay = 581;
constexpr UINT kIdsBadDelay = res::Vmb_Res::text::BadDelay;

// The delay as the page reads it: text that is no number counts as 0.
long long DelayOf(const std::string& text) {
  long long v = 0;
  return detail::ParseWholeNumber(text, v) ? v : 0;
}

}  // namespace

// Positive ratios enlarge and negative ones reduce: 16 to 1 become entries 0 to 15, -2 to -16
// become 16 to 30. The second formula uses 14 because 0 and -1 have no entry; both answer -1, as
// do ratios beyond 16.
int ZoomRatioToEntry(int ratio) {
  if (ratio >= 1 && ratio <= 16) return 16 - ratio;
  if (ratio <= -2 && ratio >= -16) return 14 - ratio;
  return -1;
}

// The inverse: entry 15 gives 1 and entry 16 gives 14 - 16 = -2. Zero is no ratio in the list, so
// it can stand for an invalid entry.
int ZoomEntryToRatio(int entry) {
  if (entry < 0 || entry >= kZoomEntries) return 0;
  return entry <= 15 ? 16 - entry : 14 - entry;
}

std::string ZoomEntryText(int entry) {
  const int ratio = ZoomEntryToRatio(entry);
  if (ratio > 0) return std::to_string(ratio) + "x";
  if (ratio < 0) return "1/" + std::to_string(-ratio) + "x";
  return {};
}

void CViewerPage::Open() {
  auto& c = m_controls;
  for (const ViewerCheck& f : kViewerChecks) c.SetCheck(f.id, m_prefs.*f.field != 0);
  c.LimitText(kDelay, 4);
  c.SetRange(kDelaySpin, 0, kMaxAutoAdvDelay);
  c.SetText(kDelay, std::to_string(m_prefs.AutoAdvDelay));
  c.ClearList(kZoom);
  for (int i = 0; i < kZoomEntries; ++i) c.AddListItem(kZoom, ZoomEntryText(i));
  const int entry = ZoomRatioToEntry(m_prefs.ZoomRatio);
  // A stored ratio without an entry selects nothing here.
  if (entry >= 0) c.SetSelection(kZoom, entry);
}

void CViewerPage::Command(int id, UINT code) {
  // The button only tries the delay out, showing the message if it is bad; nothing is stored.
  if (id == kCheckDelay && code == kCodeClicked) Validate();
}

// An empty field passes, since it is read as 0, while a negative number is refused.
int CViewerPage::Validate() {
  const long long delay = DelayOf(m_controls.GetText(kDelay));
  if (delay < 0 || delay > kMaxAutoAdvDelay)
    return Refuse(kDelay, kIdsBadDelay, MB_OK, detail::Text(kIdsBadDelay, {"0", std::to_string(kMaxAutoAdvDelay)}));
  return 0;
}

void CViewerPage::Apply() {
  auto& c = m_controls;
  // Narrowing to int relies on Validate having accepted the delay first.
  m_prefs.AutoAdvDelay = static_cast<int>(DelayOf(c.GetText(kDelay)));
  for (const ViewerCheck& f : kViewerChecks) m_prefs.*f.field = c.IsChecked(f.id) ? 1 : 0;
  // Without a selected entry the ratio stays as it was.
  const int ratio = ZoomEntryToRatio(c.GetSelection(kZoom));
  if (ratio != 0) m_prefs.ZoomRatio = ratio;
}

}  // namespace prefs
