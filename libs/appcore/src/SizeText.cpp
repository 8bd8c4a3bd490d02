/*
 * Turns byte counts into short display texts, with unit names mostly taken from the string
 * resources. FormatByteSize picks the unit by magnitude, while FormatSizeWithUnit follows the
 * caller's unit letter and rounds in its own way.
 */
#include "appcore/SizeText.h"

#include <cinttypes>
#include <cstdio>

#include "appcore/AppResources.h"

namespace appcore {
namespace {

constexpr uint64_t kKilo = 1024;
constexpr uint64_t kMega = kKilo * 1024;
constexpr uint64_t kGiga = kMega * 1024;

std::string WithUnit(double value, unsigned unitId) {
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", value);
  return number + LoadAppString(unitId);
}

// "1234567" -> "1,234,567".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    // Counts the digits still to come: in "1234567" six follow the 1 and three follow the 4, so a
    // comma goes after each.
    const size_t right = n - i - 1;
    if (right > 0 && right % 3 == 0) out += ',';
  }
  return out;
}

}  // namespace

std::string FormatByteSize(int64_t size) {
  if (size >= static_cast<int64_t>(kGiga)) return WithUnit(static_cast<double>(size) / kGiga, kIdsUnitGiga);
  if (size >= static_cast<int64_t>(kMega)) return WithUnit(static_cast<double>(size) / kMega, kIdsUnitMega);
  // Exactly 1024 still prints as bytes, while 1536 gives 1.5 in the kilo unit.
  if (size > static_cast<int64_t>(kKilo)) return WithUnit(static_cast<double>(size) / kKilo, kIdsUnitKilo);
  char number[32];
  std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(static_cast<uint32_t>(size)));
  return number + LoadAppString(kIdsUnitBytes);
}

std::string FormatSizeWithUnit(uint64_t size, char unit) {
  char number[64];
  bool separators = true;
  // 'A' chooses the unit from the size and leaves out the separators; zero returns here as "0B",
  // not "0K".
  if (unit == 'A') {
    if (size < kKilo) {
      std::snprintf(number, sizeof number, "%" PRIu64 "%c", size, 'B');
      return number;
    }
    unit = size < kMega ? 'K' : 'M';
    separators = false;
  }
  if (size == 0) return "0K";
  uint64_t divisor = kKilo;
  unsigned unitId = kIdsUnitKilo;
  if (unit == 'M') {
    divisor = kMega;
    unitId = kIdsUnitMega;
    const uint64_t whole = size / kMega;
    if (whole <= 10) {
      // Tenths are cut, not rounded: 1572864 bytes leave 524288, and 524288 * 10 / 1048576 is 5,
      // giving 1.5.
      const uint64_t tenths = (size - whole * kMega) * 10 / kMega;
      if (tenths != 0)
        std::snprintf(number, sizeof number, "%" PRIu64 ".%" PRIu64, whole, tenths);
      else
        std::snprintf(number, sizeof number, "%" PRIu64, whole);
      return number + LoadAppString(unitId);
    }
  }
  uint64_t whole = size / divisor;
  // A started unit counts as a whole one, so 1025 bytes become 2 in the kilo unit.
  if (size % divisor) ++whole;
  std::snprintf(number, sizeof number, "%" PRIu64, whole);
  std::string text = number;
  if (separators && text.size() > 3) text = GroupThousands(text);
  return text + LoadAppString(unitId);
}

}  // namespace appcore
