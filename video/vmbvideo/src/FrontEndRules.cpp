/*
 * Plain calculations for the front end's texts, units and names; they share no state, apart from
 * the running number a CClipNamer keeps between calls.
 */
#include "vmbvideo/FrontEndRules.h"

#include <cstdio>
#include <cstdlib>

namespace vmbvideo {

std::string FormatTimeCode(double seconds) {
  // The negated test sends NaN to 0 along with negative times.
  if (!(seconds > 0)) seconds = 0;
  const long long whole = static_cast<long long>(seconds);
  const int hundredths = static_cast<int>((seconds - double(whole)) * 100);
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02d:%02d.%02d", whole / 3600, int(whole / 60 % 60), int(whole % 60),
                hundredths);
  return text;
}

std::string FormatByteSize(uint64_t bytes, const std::string& bytesText, const std::string& kbText,
                           const std::string& mbText) {
  char text[64];
  // 1024 itself still counts as bytes, and 1536 gives 1.5 with the KB text.
  if (bytes <= 1024) {
    std::snprintf(text, sizeof text, "%d ", int(bytes));
    return text + bytesText;
  }
  if (bytes >= 0x100000) {
    std::snprintf(text, sizeof text, "%.1f ", double(bytes) / 1048576.0);
    return text + mbText;
  }
  std::snprintf(text, sizeof text, "%.1f ", double(bytes) / 1024.0);
  return text + kbText;
}

int InputLevel8(const uint8_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) {
    const int distance = std::abs(int(samples[i]) - 128);
    if (distance > peak) peak = distance;
  }
  return peak * 8;
}

int64_t FramesToCutUnits(uint64_t frames, uint32_t rate) {
  // 30 units a second times 1000 makes 30000, so 50 frames at rate 25000 are 60 units.
  return rate ? int64_t(frames * 30000u / rate) : 0;
}

uint32_t CutUnitsToFrame(uint64_t units, uint32_t rate) { return uint32_t(units * rate / 30000u); }

std::string ClipBaseName(const std::string& chosen, const std::string& ext) {
  // Assumes the path ends in the dot and ext: movie.avi with avi loses 4 characters and leaves
  // movie.
  size_t cut = ext.size() + 1;
  if (chosen.size() > 255) cut += 4;
  return cut < chosen.size() ? chosen.substr(0, chosen.size() - cut) : std::string();
}

std::string CClipNamer::Next() {
  // The number is not reset between calls, so a second call continues after the first; 998 is the
  // last one tried.
  while (m_number < 998) {
    ++m_number;
    std::string name = m_base + "-" + std::to_string(m_number) + "." + m_ext;
    if (!m_exists(name)) return name;
  }
  return {};
}

std::string PathExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot in a folder name does not count: a.b/clip has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace vmbvideo
