#include "prefs/CameraExifPage.h"

#include <cstdio>
#include <cstdlib>

#include "PageSupport.h"
#include "VmbExif/VmbExif.h"
#include "appcommon/NameRules.h"
#include "appcore/ProgramIds.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui/Messages.h"
#include "prefs/InstalledPrograms.h"
#include "prefs/PageServices.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

enum : int {
  kExifThumb = res::Vmb_Res::CameraPage::ExifThumb,
  kJfifDesc = res::Vmb_Res::CameraPage::JfifDesc,
  kFactor = res::Vmb_Res::CameraPage::Factor,
  kFocal = res::Vmb_Res::CameraPage::Focal,
  kSound = res::Vmb_Res::CameraPage::Sound,
  kConvert = res::Vmb_Res::CameraPage::Convert,
  kZoomLow = res::Vmb_Res::CameraPage::ZoomLow,
  kZoomHigh = res::Vmb_Res::CameraPage::ZoomHigh,
  kInfo = res::Vmb_Res::CameraPage::Info,
};
constexpr UINT kIdsRange = res::Vmb_Res::text::NumberRange;
constexpr UINT kIdsInvalid = res::Vmb_Res::text::EnterValidNumber;
constexpr UINT kIdsZoomOrder = res::Vmb_Res::text::ZoomOrder;

std::string TwoPlaces(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

void CCameraExifPage::Open() {
  auto& c = m_controls;
  c.SetCheck(kExifThumb, m_prefs.UseExifThumbnail != 0);
  c.SetCheck(kFactor, m_prefs.Factor != 0);
  c.SetCheck(kSound, m_prefs.AssosiateSound != 0);
  c.SetCheck(kJfifDesc, m_prefs.UseJFIFDescAsDefault != 0);
  c.SetCheck(kFocal, m_prefs.DisplayActualFocal != 0);
  SharedPages().exifThumbnail = m_prefs.UseExifThumbnail;
  c.SetText(kConvert, TwoPlaces(VmbExif_GetE35mmConvertFactor()));
  double lower = 0, upper = 0;
  VmbExif_GetE35mmZoomRange(lower, upper);
  c.SetText(kZoomLow, TwoPlaces(lower));
  c.SetText(kZoomHigh, TwoPlaces(upper));
}

void CCameraExifPage::Command(int id, UINT code) {
  if (id != kInfo || code != kCodeClicked) return;
  const auto& open = GetPageServices().openUrl;
  if (open)
    open(m_controls.Handle(), kFocalLengthInfoAddress);
  else
    OpenUrl(m_controls.Handle(), kFocalLengthInfoAddress, -1);
}

void CCameraExifPage::Shown() {
  SharedPageState& shared = SharedPages();
  if (shared.resync && m_controls.IsChecked(kExifThumb) != (shared.exifThumbnail != 0)) {
    m_controls.SetCheck(kExifThumb, shared.exifThumbnail != 0);
    shared.resync = 0;
  }
}

int CCameraExifPage::ReadNumber(int id, double minimum, double maximum, double& value) {
  using appcommon::NumberState;
  const std::string text = appcommon::TrimBlanks(m_controls.GetText(id));
  const NumberState state = appcommon::ClassifyNumberText(text);
  if (state == NumberState::Empty || state == NumberState::Invalid || state == NumberState::LoneSign)
    return Refuse(id, kIdsInvalid, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsInvalid));
  const double v = std::strtod(text.c_str(), nullptr);
  if (v < minimum || v > maximum)
    return Refuse(id, kIdsRange, MB_OK | MB_ICONEXCLAMATION,
                  detail::Text(kIdsRange, {appcommon::FormatNumberBound(minimum), appcommon::FormatNumberBound(maximum)}));
  value = v;
  return 0;
}

int CCameraExifPage::Validate() {
  double factor = 0, lower = 0, upper = 0;
  if (int bad = ReadNumber(kConvert, 1.0, 99.0, factor)) return bad;
  VmbExif_SetE35mmConvertFactor(factor);
  if (int bad = ReadNumber(kZoomLow, 1.0, 2000.0, lower)) return bad;
  if (int bad = ReadNumber(kZoomHigh, 1.0, 2000.0, upper)) return bad;
  if (lower > upper) return Refuse(kZoomLow, kIdsZoomOrder, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsZoomOrder));
  VmbExif_SetE35mmZoomRange(lower, upper);
  SharedPages().exifThumbnail = m_controls.IsChecked(kExifThumb) ? 1 : 0;
  return 0;
}

void CCameraExifPage::Apply() {
  auto& c = m_controls;
  m_prefs.UseExifThumbnail = SharedPages().exifThumbnail;
  m_prefs.Factor = c.IsChecked(kFactor) ? 1 : 0;
  m_prefs.AssosiateSound = c.IsChecked(kSound) ? 1 : 0;
  m_prefs.UseJFIFDescAsDefault = c.IsChecked(kJfifDesc) ? 1 : 0;
  m_prefs.DisplayActualFocal = c.IsChecked(kFocal) ? 1 : 0;
  if (HWND main = GetPageServices().mainWindow) PostMessage(main, appcore::kMsgFolderChanged, 0, 0);
}

}  // namespace prefs
