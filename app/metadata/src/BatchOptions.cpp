#include "metadata/BatchOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace metadata {

BATCHOPTIONS& BatchOptions() {
  static BATCHOPTIONS options;
  return options;
}

std::vector<int> ColourModesOf(unsigned capability) {
  std::vector<int> modes;
  for (const ColourModeRow& row : kColourModes)
    if (row.label != 0 && (capability & row.capabilityBit)) modes.push_back(row.code);
  return modes;
}

int PreferredColourMode(const std::vector<int>& modes) {
  if (modes.empty()) return kKeepEntry;
  if (modes.back() == kColourModeGreyMask && modes.size() > 1) return modes[modes.size() - 2];
  return modes.back();
}

int FirstWritableMode(unsigned capability) {
  static constexpr struct {
    unsigned bit;
    int mode;
  } kOrder[] = {{0x20, 2}, {0x10, 16}, {0x08, 32}, {0x04, 4}, {0x02, 8}, {0x01, 64}, {0x40, 1}};
  for (const auto& o : kOrder)
    if (capability & o.bit) return o.mode;
  return 0;
}

namespace {

// A whole number as the C library reads it (leading blanks, a sign, digits,
// anything after them ignored); nothing when it does not fit an int.
std::optional<long> WholeNumber(const std::string& text) {
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return std::nullopt;
  return static_cast<long>(v);
}

bool HasAny(std::string_view text, std::string_view chars) { return text.find_first_of(chars) != std::string_view::npos; }

}  // namespace

std::optional<CustomAspect> ParseCustomAspect(std::string_view text) {
  const std::string t(text);
  const auto pair = [&](char sep, std::string_view forbidden, bool flipped) -> std::optional<CustomAspect> {
    if (HasAny(t, forbidden) || std::count(t.begin(), t.end(), sep) != 1) return std::nullopt;
    const size_t at = t.find(sep);
    const std::optional<long> l = WholeNumber(t.substr(0, at));
    const std::optional<long> r = WholeNumber(t.substr(at + 1));
    if (!l || !r || *l <= 0 || *r <= 0) return std::nullopt;
    CustomAspect a;
    a.text = std::to_string(*l) + sep + std::to_string(*r);
    a.ratio = flipped ? static_cast<float>(static_cast<double>(*r) / static_cast<double>(*l))
                      : static_cast<float>(static_cast<double>(*l) / static_cast<double>(*r));
    return a;
  };
  if (t.find('/') != std::string::npos) return pair('/', ".x:", false);
  if (t.find(':') != std::string::npos) return pair(':', "/.x", false);
  if (t.find('x') != std::string::npos) return pair('x', "/.:", true);
  if (t.find('.') != std::string::npos) {
    if (HasAny(t, "/x:") || std::count(t.begin(), t.end(), '.') != 1) return std::nullopt;
    const double v = std::strtod(t.c_str(), nullptr);
    if (!(v > 0) || !std::isfinite(v) || v > 1e9) return std::nullopt;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    return CustomAspect{buf, static_cast<float>(v)};
  }
  const std::optional<long> n = WholeNumber(t);
  if (!n || *n <= 0) return std::nullopt;
  return CustomAspect{t, static_cast<float>(*n)};
}

int TargetLongSide(int longSide, const BATCHOPTIONS& options) {
  if (!options.resize) return longSide;
  int64_t target = options.sizeValue;
  if (options.sizeIsPercent) target = static_cast<int64_t>(longSide) * options.sizeValue / 100;
  return static_cast<int>(std::clamp<int64_t>(target, 1, INT_MAX));
}

LONG OutputResolution(const BATCHOPTIONS& options) {
  double perInch = options.resolution;
  if (options.resolutionUnit == 1) perInch *= 2.54;
  const double value = perInch * 10000.0;
  if (!(value > 0)) return 0;
  return static_cast<LONG>(std::min(value, static_cast<double>(INT32_MAX)));
}

}  // namespace metadata
