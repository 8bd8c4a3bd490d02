#pragma once
// Turns decoded pictures into bottom-up 24-bit packed DIBs.

#include <cstdint>
#include <span>

#include "FfmpegHandles.h"
#include "platform/ui/Dib.h"

namespace k32video {

class CDibConverter {
 public:
  // The layout of the DIB of a picture of that size; false for sizes a DIB
  // cannot hold.
  static bool Layout(int width, int height, platform::ui::DibInfo& info);

  // Writes `frame` as a packed DIB laid out by Layout for the frame's size
  // into the first info.totalSize bytes of `packed`, and nothing past them.
  // False when the picture cannot be converted or `packed` is too short.
  bool Convert(const AVFrame& frame, std::span<uint8_t> packed);

 private:
  // The scaler writes whole blocks of pixels and so runs past the end of a
  // row whose width is not a multiple of its block: it writes into a frame
  // of its own padded rows, and the rows are copied from there.
  ScalePtr scale_;
  FramePtr rgb_;
};

}  // namespace k32video
