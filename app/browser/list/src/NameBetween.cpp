/*
 * Makes up a file name that sorts between two neighbours, either of which may be absent.
 * SplitNumberedName breaks each neighbour into a prefix and a trailing number, and MakeNameBetween
 * picks a candidate from how the two compare. The candidate is only a guess: it is returned after
 * passing the order check against both neighbours and, if a callback is given, the check that it
 * is free. Otherwise the result is empty.
 */
#include "browserlist/NameBetween.h"

#include <climits>
#include <cstdio>

#include "platform/TextCodec.h"

namespace browserui {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A prefix followed by the number written with at least `width` digits.
std::string Numbered(const std::string& prefix, int64_t number, int width) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(number));
  return prefix + buf;
}

bool Below(const std::string& a, const std::string& b) { return platform::CompareNoCase(a, b) < 0; }

}  // namespace

// Only the part before the first dot counts: "IMG_0042.jpg" gives prefix "IMG_", digitCount 4 and
// 42. On overflow the prefix is not written.
int SplitNumberedName(std::string_view name, std::string* prefix, int* digitCount) {
  const std::string_view base = name.substr(0, name.find('.'));
  *digitCount = 0;
  if (base.empty() || !IsDigit(base.back())) {
    *prefix = std::string(base);
    return kSplitNoNumber;
  }
  int64_t value = 0;
  int64_t weight = 1;
  size_t k = 0;
  for (; k < base.size() && IsDigit(base[base.size() - 1 - k]); ++k) {
    const int digit = base[base.size() - 1 - k] - '0';
    if (digit != 0) {
      // Leading zeros may run to any length, but a nonzero digit in the eleventh place or beyond
      // cannot fit. Together with the cap on weight this keeps the 64-bit sum from overflowing.
      if (k >= 10) return kSplitOverflow;
      value += digit * weight;
      if (value > INT32_MAX) return kSplitOverflow;
    }
    if (k < 10) weight *= 10;
  }
  *digitCount = static_cast<int>(k);
  *prefix = std::string(base.substr(0, base.size() - k));
  // A name that is a single digit counts as unnumbered, though digitCount is still 1 and the
  // prefix empty.
  if (k == base.size() && k == 1) return kSplitNoNumber;
  return static_cast<int>(value);
}

std::optional<std::string> MakeNameBetween(const std::optional<std::string>& prev,
                                           const std::optional<std::string>& next, std::string_view ext,
                                           const NameTaken& taken) {
  std::string p, n;
  int dp = 0, dn = 0;
  const int g = prev ? SplitNumberedName(*prev, &p, &dp) : kSplitNoNumber;
  const int h = next ? SplitNumberedName(*next, &n, &dn) : kSplitNoNumber;
  if (g == kSplitOverflow || h == kSplitOverflow) return std::nullopt;
  const std::string x(ext);
  const bool samePrefix = platform::EqualsNoCase(p, n);
  auto inOrder = [&](const std::string& base) {
    const std::string full = base + x;
    return (!next || Below(full, *next)) && (!prev || Below(*prev, full));
  };

  std::string base;
  if (g == -1 && h != -1) {
    if (prev && !samePrefix) {
      base = Numbered(p, 10, dp);
    } else if ((prev && samePrefix) || (!prev && h != 0)) {
      // Halves the next number at its own width: "IMG_0042" leads to "IMG_0021".
      base = Numbered(n, h / 2, dn);
    } else if (!n.empty()) {
      base = n;
    } else {
      if (dn < 2) return std::nullopt;
      // Next is all zeros, so one zero fewer sorts before it: "000" gives "00".
      base = std::string(static_cast<size_t>(dn - 1), '0');
    }
  } else if (g == -1 && h == -1) {
    if (prev) {
      base = p + "50";
    } else if (n.empty()) {
      return std::nullopt;
    } else if (n.size() == 1) {
      base = "100";
    } else {
      const char last = n.back();
      base = n;
      if ((last >= 'b' && last <= 'z') || (last >= 'B' && last <= 'Z')) {
        // Steps the last letter back, "beach" to "beacg"; for an a or a non-letter the last byte
        // is dropped instead, "Lima" to "Lim".
        base.back() = static_cast<char>(last - 1);
      } else {
        base.pop_back();
      }
    }
  } else if (h == -1 || !samePrefix) {
    // Leaves room for later insertions: after "IMG_0042" comes "IMG_0052", or "IMG_00425" if that
    // would pass the next name. The 64-bit sum cannot overflow near INT32_MAX.
    base = Numbered(p, int64_t{g} + 10, dp);
    if (!inOrder(base)) base = Numbered(p, g, dp) + "5";
  } else if (dp == dn) {
    base = Numbered(p, g + (int64_t{h} - g) / 2, dp);
    // Between 10 and 11 the midpoint is 10 again, the previous name itself; the added letter turns
    // it into "0010a".
    if (taken && taken(base + x)) base += "a";
  } else if (dp > dn) {
    base = g % 10 != 9 ? Numbered(p, int64_t{g} + 1, dp) : Numbered(p, g, dp) + "a";
  } else {
    // A number ending in 0 is given up, since one less would change more than the last digit.
    if (h % 10 == 0) return std::nullopt;
    base = Numbered(n, int64_t{h} - 1, dn);
  }
  if (!inOrder(base)) return std::nullopt;
  std::string name = base + x;
  // Never hand out a name that is taken: the rename would replace a file.
  if (taken && taken(name)) return std::nullopt;
  return name;
}

}  // namespace browserui
