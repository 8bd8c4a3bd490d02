/*
 * Holds the setters that turn a rule into one of six kinds, and two helpers that make text from
 * numbers and dates. A setter writes the kind and that kind's own fields; fields of other kinds
 * keep their old values, so readers must look at the kind first. Ranges are not checked here,
 * which leaves limits to the callers.
 */
#include "renamer/RenameRule.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace renamer {

void CRenameRule::SetNameNumber(int32_t start, int32_t digits, std::string text, int32_t step,
                                std::string textAfter) {
  kind = kNameNumber;
  nnStart = start;
  nnDigits = digits;
  nnText = std::move(text);
  nnStep = step;
  nnTextAfter = std::move(textAfter);
}

void CRenameRule::SetRenumber(int32_t start, int32_t group, int32_t digits, int32_t step) {
  kind = kRenumber;
  rnStart = start;
  rnGroup = group;
  rnDigits = digits;
  rnStep = step;
}

void CRenameRule::SetCase(int32_t nameCaseValue, int32_t extCaseValue) {
  kind = kCase;
  nameCase = nameCaseValue;
  extCase = extCaseValue;
}

void CRenameRule::SetAddReplace(int32_t sourceValue, std::string text, int32_t dateFormatValue,
                                int32_t exifFieldValue, int32_t placementValue, int32_t positionValue,
                                std::string replacementValue) {
  kind = kAddReplace;
  source = sourceValue;
  arText = std::move(text);
  dateFormat = dateFormatValue;
  exifField = exifFieldValue;
  placement = placementValue;
  position = positionValue;
  replacement = std::move(replacementValue);
}

void CRenameRule::SetCrop(int32_t count, int32_t fromStart, int32_t fromEnd, int32_t direction) {
  kind = kCrop;
  cropCount = count;
  cropFromStart = fromStart;
  cropFromEnd = fromEnd;
  cropDirection = direction;
}

void CRenameRule::SetRepad(int32_t which, int32_t widthValue) {
  kind = kRepad;
  whichNumber = which;
  width = widthValue;
}

// The minus sign takes one of the places: at width 3, 5 gives "005" and -5 gives "-05". A number
// longer than the width stays whole.
std::string PaddedNumber(int64_t n, int32_t digits) {
  digits = std::min<int32_t>(digits, 16);
  const bool negative = n < 0;
  std::string text = std::to_string(negative ? -n : n);
  const int32_t want = negative ? digits - 1 : digits;
  if (want > int32_t(text.size())) text.insert(0, size_t(want) - text.size(), '0');
  if (negative) text.insert(0, 1, '-');
  return text;
}

std::string FormatShotDate(std::time_t when, int32_t index) {
  static constexpr const char* kFormats[kDateFormatCount] = {
      "%Y-%m-%d %H-%M", "%Y-%m-%d %I-%M %p", "%Y-%m-%d", "%d-%m-%Y", "%d-%b-%y", "%H-%M", "%I-%M %p",
      "%Y",             "%y",                "%b",       "%B",       "%m",       "%a",   "%A",
      "%d",             "%H",                "%I",       "%M",       "%p"};
  // An index of -1, as from a list with nothing selected, gives empty text.
  if (index < 0 || index >= kDateFormatCount) return {};
  std::tm local{};
  if (!localtime_r(&when, &local)) return {};
  char buffer[128];
  // strftime returns 0 when the result does not fit, which makes the returned text empty too.
  const size_t n = std::strftime(buffer, sizeof buffer, kFormats[index], &local);
  return std::string(buffer, n);
}

}  // namespace renamer
