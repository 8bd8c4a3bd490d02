/*
 * Loads and stores the automatic slicing options, holds the program's one slicing state, and turns
 * typed text into numbers for numeric fields. Loading corrects values that are out of range, while
 * saving writes the fields as they stand. Text goes through ValidateNumericText, which reads whole
 * numbers itself and sends decimal ones through IsNumberText and then ParseHundredths.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "scan/AutoSlicing.h"
#include "settings/SettingsStore.h"

namespace scan {

void AutoSlicingSettings::Load() {
  CSettingsStore store;
  BackColor = store.GetInt(kAutoSlicingSection, "BackColor", 0);
  Auto = store.GetInt(kAutoSlicingSection, "Auto", 1);
  Include = store.GetInt(kAutoSlicingSection, "Include", 0);
  ImgNumber = store.GetInt(kAutoSlicingSection, "ImgNumber", 1);
  Tolerance = store.GetInt(kAutoSlicingSection, "Tolerance", 0);
  // Stored values from elsewhere are brought into the ranges the detection
  // works with.
  if (BackColor < 0 || BackColor > kMaxBackColor) BackColor = 0;
  Auto = Auto ? 1 : 0;
  Include = Include ? 1 : 0;
  // The image count is moved to the nearest limit, whereas a bad BackColor or Tolerance is
  // replaced by a fixed value.
  ImgNumber = std::clamp(ImgNumber, kMinImgNumber, kMaxImgNumber);
  if (Tolerance < 0 || Tolerance > kMaxTolerance) Tolerance = kToleranceOutOfRange;
}

void AutoSlicingSettings::Save() const {
  CSettingsStore store;
  store.WriteInt(kAutoSlicingSection, "BackColor", BackColor);
  store.WriteInt(kAutoSlicingSection, "Auto", Auto);
  store.WriteInt(kAutoSlicingSection, "Include", Include);
  store.WriteInt(kAutoSlicingSection, "ImgNumber", ImgNumber);
  store.WriteInt(kAutoSlicingSection, "Tolerance", Tolerance);
}

SlicingState& ProgramSlicingState() {
  static SlicingState state;
  return state;
}

// Tests characters, not completeness: empty text, "-" and "." pass. "-1.5" passes with
// allowDecimal; "1-" does not.
BOOL IsNumberText(std::string_view text, BOOL allowDecimal) {
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '-' && i == 0) continue;
    if (c == '.' && allowDecimal && !point) {
      point = true;
      continue;
    }
    return FALSE;
  }
  return TRUE;
}

// "1.239" gives 123, as further decimals are cut and not rounded; "12" gives 1200 and "-0.5" gives
// -50. Stray characters and values above INT32_MAX give 0, so a caller must check the text
// beforehand to tell these from a real zero.
int ParseHundredths(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return 0;
  std::string digits;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    digits += text[i];
  }
  std::string fraction;
  if (i < text.size()) {
    for (++i; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      if (fraction.size() < 2) fraction += text[i];
    }
  }
  while (fraction.size() < 2) fraction += '0';
  digits += fraction;
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

// With decimal set, min, max and *out are in hundredths. *out changes only on success, and for
// empty text emptyValue is stored without a range check.
BOOL ValidateNumericText(std::string_view text, int* out, int min, int max, BOOL emptyFails, int emptyValue,
                         BOOL decimal) {
  if (!out) return FALSE;
  if (text.empty()) {
    if (emptyFails) return FALSE;
    *out = emptyValue;
    return TRUE;
  }
  text = text.substr(0, 127);
  int64_t value;
  if (decimal) {
    if (!IsNumberText(text, TRUE)) return FALSE;
    value = ParseHundredths(text);
  } else {
    size_t i = 0;
    // Leading zeros go, but a zero that ends the text stays: "007" becomes "7" and "000" becomes
    // "0".
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || (text[i] == '0' && i + 1 < text.size())))
      ++i;
    std::string_view rest = text.substr(i);
    if (rest.empty() || rest == "+" || rest == "-") {
      value = emptyValue;
    } else {
      size_t k = 0;
      bool negative = false;
      if (rest[0] == '+' || rest[0] == '-') {
        if (rest[0] == '-' && min >= 0) return FALSE;  // a sign on an unsigned range is no number of it
        negative = rest[0] == '-';
        ++k;
      }
      const size_t firstDigit = k;
      value = 0;
      while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') {
        value = value * 10 + (rest[k] - '0');
        // Checked at each digit, so a long run of digits cannot overflow the 64-bit value.
        if (value > INT32_MAX) return FALSE;
        ++k;
      }
      if (k == firstDigit) return FALSE;
      if (negative) value = -value;
      // Zero counts only as a bare "0"; "-0" and "+0" are refused.
      if (value == 0) {
        if (rest != "0") return FALSE;
      } else {
        for (; k < rest.size(); ++k)
          if (rest[k] != ' ' && rest[k] != '\t') return FALSE;
      }
    }
  }
  if (value < min || value > max) return FALSE;
  *out = static_cast<int>(value);
  return TRUE;
}

}  // namespace scan
