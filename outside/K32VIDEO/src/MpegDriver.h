#pragma once
// The MPEG-1/MPEG-2 driver (libkvMPEG2.so beside this library), loaded once
// by its absolute path when the first MPEG file is asked about. It knows the
// exact frame count and the disc kinds of such files.

#include <cstdint>

namespace k32video {

struct MpegDriverInfo {
  std::int32_t frameRate = 0;  // thousandths of a frame per second
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t frameCount = 0;
  std::int32_t sampleCount = 0;
  std::int32_t sampleRate = 0;
};

// False when the driver is missing or does not take the file.
bool AskMpegDriver(const char* path, MpegDriverInfo& out);

}  // namespace k32video
