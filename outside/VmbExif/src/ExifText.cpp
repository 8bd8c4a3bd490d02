#include "ExifText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace vmbexif {

void ToRational(double v, uint32_t& num, uint32_t& den) {
  if (!(v > 0)) {
    num = 0;
    den = 1;
    return;
  }
  den = v < 1000 ? 1000000 : 1;
  double n = std::round(v * den);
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
  num = v < 0 ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
  den = d ? static_cast<int32_t>(d) : 1;
}

std::string ExposureText(double s) {
  char buf[64];
  if (s < 0.5 && s > 0) std::snprintf(buf, sizeof buf, "1/%.0f", 1 / s);
  else std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

static bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

static void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(const std::string& bytes) {
  if (IsUtf8(bytes)) return bytes;
  static const uint16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  for (unsigned char c : bytes) AppendUtf8(out, c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c);
  return out;
}

std::string TrimValue(std::string s) {
  size_t nul = s.find('\0');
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
    const bool bigEndian = evenZero > oddZero;
    std::string out;
    for (size_t i = 8; i + 1 < b.size(); i += 2) {
      uint32_t c = bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8);
      if (c == 0) break;
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      AppendUtf8(out, c);
    }
    return TrimValue(out);
  }
  if (code.compare(0, 3, "JIS") == 0) return {};
  return TrimValue(ToUtf8(TrimValue(std::string(b.begin() + 8, b.end()))));
}

std::vector<uint8_t> EncodeUserComment(const std::string& utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  std::vector<uint8_t> out;
  if (ascii) {
    const char code[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    out.assign(code, code + 8);
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
  }
  const char code[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
  out.assign(code, code + 8);
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0xFFFD;
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(n) + 1;
    auto put = [&](uint32_t u) {
      out.push_back(static_cast<uint8_t>(u));
      out.push_back(static_cast<uint8_t>(u >> 8));
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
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
