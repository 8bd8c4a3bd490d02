/*
 * Orders names with digit runs taken as numbers, so "a2" comes before "a10". CompareNamesNatural
 * runs CompareNameSegments up to the first dot and, on a tie, over the whole names. Results are
 * -1, 0 or 1.
 */
#include "appcore/NameOrder.h"

#include <cstring>

namespace appcore {
namespace {

// Compares two digit runs by value. Runs of any length are compared exactly
// (leading zeros skipped, then the longer run is the larger number), so
// values beyond 32 bits still order by size.
int CompareDigitRuns(const char* a, size_t lenA, const char* b, size_t lenB) {
  while (lenA > 0 && *a == '0') ++a, --lenA;
  while (lenB > 0 && *b == '0') ++b, --lenB;
  // "007" against "12" is down to "7" against "12" here, and the shorter run is smaller.
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  const int c = std::memcmp(a, b, lenA);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareCharNoCase(char a, char b) {
  if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
  if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
  // Signed on every platform, so bytes from 0x80 up sort before ASCII.
  const auto sa = static_cast<signed char>(a);
  const auto sb = static_cast<signed char>(b);
  return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

bool IsNameSegmentEnd(char c, char stop) { return c == '\0' || c == stop; }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

int CompareNameSegments(const char* a, const char* b, char stop) {
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    const bool endA = IsNameSegmentEnd(a[i], stop);
    const bool endB = IsNameSegmentEnd(b[j], stop);
    if (endA && endB) return 0;
    if (endA) return -1;
    if (endB) return 1;
    const bool digitA = IsDigitChar(a[i]);
    const bool digitB = IsDigitChar(b[j]);
    if (digitA && digitB) {
      size_t runA = 0;
      size_t runB = 0;
      while (IsDigitChar(a[i + runA])) ++runA;
      while (IsDigitChar(b[j + runB])) ++runB;
      const int c = CompareDigitRuns(a + i, runA, b + j, runB);
      if (c != 0) return c;
      // Equal runs may differ in length, as "01" and "1" do, hence two cursors.
      i += runA;
      j += runB;
      continue;
    }
    if (digitA) return -1;
    if (digitB) return 1;
    const int c = CompareCharNoCase(a[i], b[j]);
    if (c != 0) return c;
    ++i;
    ++j;
  }
}

int CompareNamesNatural(const char* a, const char* b) {
  // The stem decides first: "a.txt" precedes "a-1.txt", although '-' is below '.'.
  const int c = CompareNameSegments(a, b, '.');
  return c != 0 ? c : CompareNameSegments(a, b, '\0');
}

}  // namespace appcore
