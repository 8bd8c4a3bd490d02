#pragma once
// The steps of the animated GIF re-encoder: frames read from a file as
// 24-bit pictures with transparency masks, scaled to a new screen size,
// reduced to one colour table and written as a new file.

#include <memory>
#include <vector>

#include "KSSGifsa/KSSGifsa.h"
#include "OptimalPalette.h"
#include "k32Base/k32Base.h"

namespace gvt {

// Error places of the re-encoder (module 1, source 5002).
constexpr int kGifModule = 1;
constexpr int kGifSource = 5002;
constexpr int kGifErrMemory = 1001;
constexpr int kGifErrArguments = 3200;
constexpr int kGifErrUnreadable = 4005;
void GifFail(int code, int place, int step);

struct BufferFree {
  void operator()(HBUF32 h) const { buf32Free(h); }
};
using OwnedBuffer = std::unique_ptr<HBUF32__, BufferFree>;

struct GifFrame {
  int width = 0, height = 0;
  OwnedBuffer picture;  // 24 bits while read and scaled, then 8-bit indices
  OwnedBuffer mask;     // 8 bits, 1 opaque, 0 transparent; null when opaque
  int transparent = -1;  // index of the output, -1 none
  int left = 0, top = 0;
  int delay = 0, disposal = 0, interlace = 0;
};

struct GifSource {
  GIFSCREEN screen{};
  Rgb background{0, 0, 0};
  int loopCount = -1;  // of the source's looping block; -1 when it has none
  std::vector<GifFrame> frames;
};

// Every image of the file as a frame; false with the error recorded.
bool ReadGifFrames(const char* path, GifSource& source);
// Scales the screen, every frame and its position to width x height.
bool ScaleGifFrames(GifSource& source, int width, int height, int method);

// The output colour table and the frames as its indices.
struct GifColours {
  std::vector<Rgb> table;  // 2, 16 or 256 entries
  int bits = 8;            // log2 of the table size
  LONG imageType = 4;      // of the written images
};
bool ReduceGifColours(GifSource& source, int imageType, GifColours& colours);

// Writes the frames to `path` (replaced only by a whole file).
bool WriteGifFrames(const char* path, const GifSource& source, const GifColours& colours);

}  // namespace gvt
