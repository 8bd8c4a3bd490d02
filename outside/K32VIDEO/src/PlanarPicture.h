#pragma once
// Pictures handed between a frame reader and the writer in planar 4:2:0 form
// (KVIDEO_PLANAR_COMPRESSION), so that decoded pictures reach the encoder
// without a turn through RGB.

#include <cstdint>
#include <vector>

#include "FfmpegHandles.h"
#include "platform/ui/Dib.h"

namespace k32video {

// Where the planes of a planar picture of that size lie after its header.
struct PlanarLayout {
  int width = 0, height = 0;
  int chromaWidth = 0, chromaHeight = 0;
  size_t lumaSize = 0, chromaSize = 0;
  size_t totalSize = 0;  // header and planes
};
// False for sizes of 0 or above 16384.
bool PlanarLayoutOf(int width, int height, PlanarLayout& layout);

// The planes of a planar picture as FFmpeg sees a 4:2:0 frame; false when the
// header does not describe one (or `available`, when not 0, is too short).
bool PlanarPlanes(const BITMAPINFOHEADER* header, size_t available, uint8_t* data[4], int linesize[4]);

// Makes planar pictures at a given size: straight copies of pictures that are
// 4:2:0 at that size already, else one scaler pass.
class CPlanarPacker {
 public:
  bool Pack(const AVFrame& frame, int width, int height, std::vector<uint8_t>& out);
  // A 24- or 32-bit packed DIB (either row order).
  bool PackDib(const BITMAPINFOHEADER* dib, int width, int height, std::vector<uint8_t>& out);

 private:
  bool Scale(const uint8_t* const data[4], const int linesize[4], AVPixelFormat format, int fromWidth,
             int fromHeight, const PlanarLayout& layout, std::vector<uint8_t>& out);
  // The scaler writes whole blocks past a row's end: it writes into padded
  // rows of its own, copied from there.
  ScalePtr scale_;
  FramePtr scratch_;
};

}  // namespace k32video
