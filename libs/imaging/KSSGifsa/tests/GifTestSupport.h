#pragma once
// Pictures, palettes and the independent reference decoder/encoder (giflib)
// for the codec's tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GifTypes.h"

namespace giftest {

// A frame as giflib sees it: pixels one index per byte, top row first.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  std::vector<gif::Rgb> localPalette;  // empty: none
  std::vector<uint8_t> pixels;
  bool hasControl = false;
  int disposal = 0;
  int delay = 0;
  int transparent = -1;
};

struct Animation {
  int width = 0, height = 0;
  std::vector<gif::Rgb> palette;  // global
  bool loop = false;              // NETSCAPE 2.0 block
  std::vector<Frame> frames;
};

// 2^bits distinct colours (no two share their truncated YUV).
std::vector<gif::Rgb> DistinctPalette(int bits);
// Pseudo-random indices below 2^bits with runs, deterministic by seed.
std::vector<uint8_t> MakeIndices(int width, int height, int bits, unsigned seed);

// Writes with giflib; fails the test on error.
void WriteWithGiflib(const std::filesystem::path& path, const Animation& a);
// Reads with giflib (every frame de-interlaced); fails the test on error.
Animation ReadWithGiflib(const std::filesystem::path& path);

// The last failure recorded in the common error record: code, module
// number (5000), group and place.
struct ErrorInfo {
  int nCode = 0, nModule = 0, nGroup = 0, nPlace = 0;
};
ErrorInfo LastError();
void ClearError();

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A minimal single-image GIF assembled byte by byte for reader tests.
struct RawGif {
  std::vector<uint8_t> bytes;
  RawGif& Header(int width, int height, int globalBits);  // globalBits 0: no table
  RawGif& Table(const std::vector<gif::Rgb>& colours);
  RawGif& Raw(std::initializer_list<uint8_t> b);
  RawGif& SubBlocks(const std::vector<uint8_t>& data);
  RawGif& Descriptor(int width, int height, uint8_t packed);
  // LZW data of `indices` (encoded by giflib's rules through our encoder).
  RawGif& Data(int minCodeSize, const std::vector<uint8_t>& indices);
};

}  // namespace giftest
