/*
 * Checks and splits file names, and classifies and tidies the text of numbers. CheckNewFileName
 * returns 0 for an acceptable name or else the id of the text to show; the number functions work
 * on characters alone, without converting to a value.
 */
#include "appcommon/NameRules.h"

#include <cstdio>

namespace appcommon {

bool IsForbiddenNameChar(char c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

bool HasForbiddenNameChar(std::string_view text) {
  for (char c : text) {
    if (IsForbiddenNameChar(c)) return true;
  }
  return false;
}

UINT CheckNewFileName(std::string_view name) {
  if (name.empty()) return kRenameEmptyText;
  // Tested before the leading blank, so " a*b" is reported for its star.
  if (HasForbiddenNameChar(name) || name.front() == '.') return appcore::kIdsBadFileName;
  if (name.front() == ' ') return kRenameLeadingBlankText;
  return 0;
}

void SplitNameExtension(std::string_view name, std::string& base, std::string& extension) {
  // The last dot splits and stays with the extension: "a.b.jpg" gives "a.b" and ".jpg".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    base.assign(name);
    extension.clear();
  } else {
    base.assign(name.substr(0, dot));
    extension.assign(name.substr(dot));
  }
}

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return std::string(text.substr(b, e - b));
}

NumberState ClassifyNumberText(std::string_view t) {
  if (t.empty()) return NumberState::Empty;
  // States: 0 nothing read, 1 whole digits, 2 past the point, 3 just a minus. "-1.5" runs 3, 1, 2,
  // 2, while "1-" fails. The final cast needs NumberState to use the same numbers.
  int state = 0;
  for (char c : t) {
    const bool digit = c >= '0' && c <= '9';
    switch (state) {
      case 0: state = c == '.' ? 2 : c == '-' ? 3 : digit ? 1 : -1; break;
      case 1: state = c == '.' ? 2 : digit ? 1 : -1; break;
      case 2: state = digit ? 2 : -1; break;
      case 3: state = c == '.' ? 2 : digit ? 1 : -1; break;
    }
    if (state < 0) return NumberState::Invalid;
  }
  return static_cast<NumberState>(state == 0 ? 4 : state);
}

std::string TrimNumberText(std::string_view text) {
  std::string s = TrimBlanks(text);
  const size_t dot = s.find('.');
  // "2.500000000" becomes "2.5" and "2.000000000" becomes "2"; text that starts with the point
  // keeps its zeros.
  if (dot != std::string::npos && dot != 0) {
    while (s.size() > dot + 1 && s.back() == '0') s.pop_back();
    if (s.size() == dot + 1) s.pop_back();
  }
  // Turns "-0" and "0.0" into "0", and also a lone "-" or ".".
  bool allZero = !s.empty();
  for (char c : s) {
    if (c != '0' && c != '.' && c != '-') allZero = false;
  }
  if (allZero) s = "0";
  return s;
}

std::string FormatNumberBound(double value) {
  char buf[64];
  // Nine decimals, so 1e-10 prints as zeros and ends up as "0".
  std::snprintf(buf, sizeof buf, "%.9f", value);
  return TrimNumberText(buf);
}

}  // namespace appcommon
