/*
 * Converts between the text of dialog fields and doubles, with the object's separator in place of
 * the decimal point. Reading runs from the control through ReadDialogNumber to ParseDialogNumber,
 * which puts "." for the separator before strtod; writing runs through WriteDialogNumber, which
 * uses FormatDialogNumber for fractions. Spinning and the range check are built on these two
 * paths. Both conversions count on the C library's numeric locale using ".".
 */
#include "kdlgnum/DialogNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/slider.h>
#include <wx/textctrl.h>

#include "k32Comm/MessageBox.h"
#include "platform/uiframe/DialogControls.h"

namespace {

// Texts are read into a buffer of this size.
constexpr size_t kTextSize = 100;

// In wxWidgets a selection of -1, -1 means the whole text. Controls other than text fields only
// get the focus.
void SelectAllAndFocus(wxWindow* control) {
  if (!control) return;
  control->SetFocus();
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) edit->SetSelection(-1, -1);
}

}  // namespace

double RoundHalfAway(double value) {
  // trunc cuts toward zero, so the half must point away from it: -2.5 + 0.5 - 1 = -3, and -2.4
  // becomes -2.9, then -2.
  double rounded = value + 0.5;
  if (value < 0) rounded -= 1;
  return std::trunc(rounded);
}

BOOL CDialogNumbers::ParseDialogNumber(const char* text, double* out) const {
  if (!text || !out) return FALSE;
  char work[kTextSize] = {};
  // Copies at most 99 characters; the zeroed array keeps the terminator. Longer text is cut, not
  // refused.
  std::strncpy(work, text, kTextSize - 1);
  // Only the first separator is replaced, so with a comma "1,2,3" fails the check below. A typed
  // "." is still accepted.
  if (m_separator != '.')
    if (char* at = std::strchr(work, m_separator)) *at = '.';
  // Keeps out forms strtod would take, such as "1e5", "0x10", "inf" and leading blanks.
  for (const char* p = work; *p; ++p)
    if (!(*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))) return FALSE;
  char* end = nullptr;
  const double value = std::strtod(work, &end);
  if (end == work) return FALSE;
  *out = value;
  return *end == '\0' ? TRUE : FALSE;
}

std::string CDialogNumbers::FormatDialogNumber(double value, int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  // The largest double has 309 digits before the point; with sign, point and 15 decimals that is
  // 326 characters.
  char digits[400] = {};
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  std::string text(digits);
  // The C library writes "." and may write "-0.0" for a tiny negative value
  // rounded to zero; the field shows the user's separator.
  if (const size_t dot = text.find('.'); dot != std::string::npos) text[dot] = m_separator;
  return text;
}

BOOL CDialogNumbers::ReadDialogNumber(wxWindow* dialog, int id, double* out, BOOL refocus,
                                      BOOL integerOnly) const {
  wxWindow* control = platform::FindDlgItem(dialog, id);
  if (!control || !out) return FALSE;
  std::string text = platform::GetControlText(control);
  if (text.size() >= kTextSize) text.resize(kTextSize - 1);
  if (text.empty()) return FALSE;
  // Parsing goes to a local because "1-2" stores 1 before failing; *out stays untouched on
  // failure.
  double value = 0;
  if (!ParseDialogNumber(text.c_str(), &value)) {
    if (refocus) SelectAllAndFocus(control);
    return FALSE;
  }
  if (!integerOnly) {
    *out = value;
    return TRUE;
  }
  const double rounded = RoundHalfAway(value);
  if (rounded != value && refocus) {
    SelectAllAndFocus(control);
    return FALSE;
  }
  *out = rounded;
  return TRUE;
}

void CDialogNumbers::WriteDialogNumber(wxWindow* dialog, int id, double value, BOOL integerOnly,
                                       int decimals) const {
  wxWindow* control = platform::FindDlgItem(dialog, id);
  if (!control) return;
  std::string text;
  if (integerOnly)
    text = std::to_string(static_cast<long long>(RoundHalfAway(value)));
  else if (std::isfinite(value) && std::trunc(value) == value)
    text = std::to_string(static_cast<long long>(value));
  else
    text = FormatDialogNumber(value, decimals);
  platform::SetControlText(control, text);
}

void CDialogNumbers::SpinDialogNumber(wxWindow* dialog, DLGNUMSPIN* spin, int editId,
                                      double* value, double min, double max, BOOL integerOnly,
                                      BOOL readFirst) const {
  if (!spin || !value) return;
  if (readFirst) {
    double current = 0;
    if (!ReadDialogNumber(dialog, editId, &current, FALSE, integerOnly)) return;
    // Rounds because the cast would cut: 2.57 gives 25.7, counted as 26, and a step of +1 then
    // yields 2.7.
    spin->iPos = static_cast<int>(integerOnly ? current : RoundHalfAway(current * 10));
  }
  double next = (spin->iPos + spin->iDelta) / (integerOnly ? 1.0 : 10.0);
  // From 10 with a maximum of 10, 101 / 10 = 10.1 is brought back to 10.
  if (next < min) next = min;
  if (next > max) next = max;
  *value = next;
  WriteDialogNumberTenths(dialog, editId, next, integerOnly);
}

BOOL CDialogNumbers::ReadRangedNumber(wxWindow* dialog, int id, int min, int max, double* out,
                                      const std::string& rangeText) const {
  double value = 0;
  // Reads without refocus, since the focus is set after the message. Fractions pass: 2.5 lies
  // within 1 .. 3.
  if (ReadDialogNumber(dialog, id, &value, FALSE, FALSE) && value >= min && value <= max) {
    *out = value;
    return TRUE;
  }
  char message[512] = {};
  // `rangeText` is the format string itself, so it may hold no conversions beyond the two %d.
  std::snprintf(message, sizeof message, rangeText.c_str(), min, max);
  SHOWMBPARAM box{};
  box.hwndOwner = reinterpret_cast<HWND>(dialog);
  box.text = message;
  box.fixed = 1;
  box.number1 = 509;
  box.number2 = 70701;
  c32ShowMb(&box);
  SelectAllAndFocus(platform::FindDlgItem(dialog, id));
  return FALSE;
}

void SetupTrackbar(wxWindow* dialog, int id, int min, int max, int pageSize, int ticFrequency,
                   int position) {
  auto* slider = dynamic_cast<wxSlider*>(platform::FindDlgItem(dialog, id));
  if (!slider) return;
  // The range comes first because a slider holds its position within the current range.
  slider->SetRange(min, max);
  slider->SetPageSize(pageSize);
  slider->SetTickFreq(ticFrequency);
  slider->SetValue(position);
}
