/*
 * Turns raw EXIF values into the numbers and texts shown to callers, and turns edited values back
 * into storable form. The functions keep no state, so they can be called in any order. Signed
 * fractions are built on the unsigned ones, and comment bytes pass through the trimming and UTF-8
 * helpers on the way out.
 */
#include "ExifText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "platform/TextCodec.h"

namespace vmbexif {

void ToRational(double v, uint32_t& num, uint32_t& den) {
  // Written as a negated test so that NaN also ends up as 0/1, along with zero and negative
  // values.
  if (!(v > 0)) {
    num = 0;
    den = 1;
    return;
  }
  // Below 1000, six decimals are kept and the product still fits 32 bits: 0.004 gives
  // 4000/1000000, reduced to 1/250. From 1000 up, only the whole number is kept.
  den = v < 1000 ? 1000000 : 1;
  double n = std::round(v * den);
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  if (n > 4294967295.0) n = 4294967295.0;
  num = static_cast<uint32_t>(n);
  uint32_t g = std::gcd(num, den);
  if (g > 1) {
    num /= g;
    den /= g;
  }
  if (num == 0) {  // too small for the scale: the nearest 1/n
    num = 1;
    den = static_cast<uint32_t>(std::min(4294967295.0, std::round(1 / v)));
  }
}

void ToSRational(double v, int32_t& num, int32_t& den) {
  uint32_t n, d;
  ToRational(std::fabs(v), n, d);
  while (n > 0x7FFFFFFF || d > 0x7FFFFFFF) {
    n /= 2;
    d /= 2;
  }
  // The sign goes on the numerator alone: -0.7 becomes -7/10.
  num = v < 0 ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
  den = d ? static_cast<int32_t>(d) : 1;
}

std::string ExposureText(double s) {
  char buf[64];
  if (s < 0.5 && s > 0) std::snprintf(buf, sizeof buf, "1/%.0f", 1 / s);
  else std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

std::string ToUtf8(const std::string& bytes) { return platform::ToUtf8Lenient(bytes); }

std::string TrimValue(std::string s) {
  size_t nul = s.find('\0');
  // Cutting at the first NUL comes before the blank loop, so that blanks ahead of the NUL padding
  // are trimmed too.
  if (nul != std::string::npos) s.resize(nul);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string DecodeUserComment(const std::vector<uint8_t>& b) {
  if (b.size() < 8) return {};
  const std::string code(reinterpret_cast<const char*>(b.data()), 8);
  if (code.compare(0, 7, "UNICODE") == 0) {
    // UCS-2 in the byte order of the file that held it: guess it from where
    // the zero bytes of Latin text fall.
    size_t evenZero = 0, oddZero = 0;
    for (size_t i = 8; i + 1 < b.size(); i += 2) {
      evenZero += b[i] == 0;
      oddZero += b[i + 1] == 0;
    }
    // Latin text in big-endian order has its zeros at even offsets (00 41 for "A"). A tie, as in
    // text without zero bytes, reads as little-endian, which is what EncodeUserComment writes.
    const bool bigEndian = evenZero > oddZero;
    std::u16string units;
    for (size_t i = 8; i + 1 < b.size(); i += 2) {
      const char16_t c = static_cast<char16_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8));
      if (c == 0) break;
      units.push_back(c);
    }
    return TrimValue(platform::Utf16ToUtf8(units));
  }
  if (code.compare(0, 3, "JIS") == 0) return {};
  // Any other code is read as plain bytes. The inner trim keeps whatever follows a NUL out of the
  // character set decision.
  return TrimValue(ToUtf8(TrimValue(std::string(b.begin() + 8, b.end()))));
}

std::vector<uint8_t> EncodeUserComment(const std::string& utf8) {
  std::vector<uint8_t> out;
  if (platform::IsSevenBit(utf8)) {
    const char code[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    out.assign(code, code + 8);
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
  }
  // UCS-2 in Intel order, the order the library writes its structures in.
  const char code[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  out.assign(code, code + 8);
  for (char16_t u : platform::Utf8ToUtf16(utf8)) {
    // Low byte first: U+00FC is stored as FC 00.
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

const char* MeteringModeName(int mode) {
  switch (mode) {
    case 1: return "Average";
    case 2: return "Center Weighted Average";
    case 3: return "Spot";
    case 4: return "Multi Spot";
    case 5: return "Pattern";
    case 6: return "Partial";
    case 255: return "Other";
    default: return "Unknown";
  }
}

const char* LightSourceName(int s) {
  switch (s) {
    case 1: return "Daylight";
    case 2: return "Fluorescent";
    case 3: return "Tungsten";
    case 4: return "Flash";
    case 9: return "Fine weather";
    case 10: return "Cloudy weather";
    case 11: return "Shade";
    case 12: return "Daylight fluorescent";
    case 13: return "Day white fluorescent";
    case 14: return "Cool white fluorescent";
    case 15: return "White fluorescent";
    case 17: return "Standard light A";
    case 18: return "Standard light B";
    case 19: return "Standard light C";
    case 20: return "D55";
    case 21: return "D65";
    case 22: return "D75";
    case 23: return "D50";
    case 24: return "ISO studio tungsten";
    case 255: return "Other light source";
    default: return "Unknown";
  }
}

}  // namespace vmbexif
