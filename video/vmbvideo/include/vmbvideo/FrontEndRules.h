#pragma once
// Small rules of the video front end that need no window: time and size
// texts, the input level of the audio dialog, the trim module's time units
// and the names of multi-cut clips.

#include <cstdint>
#include <functional>
#include <string>

namespace vmbvideo {

// "hh:mm:ss.cc" of a time in seconds, every part truncated.
std::string FormatTimeCode(double seconds);
// "<n> <unit>" with the unit texts for bytes, KB and MB.
std::string FormatByteSize(uint64_t bytes, const std::string& bytesText, const std::string& kbText,
                           const std::string& mbText);

// Level 0..1024 of 8-bit mono samples: the largest distance from 128, x 8.
int InputLevel8(const uint8_t* samples, size_t count);

// The trim module counts 1/30 s units; `rate` is frames a second x 1000.
// Both directions in 64 bits, truncated.
int64_t FramesToCutUnits(uint64_t frames, uint32_t rate);
uint32_t CutUnitsToFrame(uint64_t units, uint32_t rate);

// The stem of the clips' names: the chosen path less its extension and dot
// (and four more characters for a path longer than 255, so the number
// fits).
std::string ClipBaseName(const std::string& chosen, const std::string& ext);

// Names "<base>-<n>.<ext>" for the clips of one multi-cut run: the number is
// shared by all clips and runs past names that exist. Empty when no number
// below 999 is free.
class CClipNamer {
 public:
  CClipNamer(std::string base, std::string ext, std::function<bool(const std::string&)> exists)
      : m_base(std::move(base)), m_ext(std::move(ext)), m_exists(std::move(exists)) {}
  std::string Next();

 private:
  std::string m_base, m_ext;
  std::function<bool(const std::string&)> m_exists;
  int m_number = 0;
};

// The text after the last '.' of the file name part of a path; empty when
// none.
std::string PathExtension(const std::string& path);

}  // namespace vmbvideo
