#pragma once
// The format and length of a RIFF WAVE file, read from its chunks (every
// length checked against the file before it is trusted).

#include <cstdint>
#include <span>
#include <string>

namespace slideshow {

struct WavInfo {
  uint16_t format = 0;  // 1 PCM, 3 float, 0xFFFE extensible
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataBytes = 0;  // as far as the file holds them
  // The length of the sound in milliseconds.
  int64_t LengthMs() const { return byteRate ? int64_t(dataBytes) * 1000 / byteRate : 0; }
};

// False when the bytes are not a WAVE file with a format and a data chunk.
bool ParseWav(std::span<const uint8_t> bytes, WavInfo& info);
// Reads the file's chunks up to the start of its data.
bool ReadWavInfo(const std::string& path, WavInfo& info);

}  // namespace slideshow
