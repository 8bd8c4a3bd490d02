#pragma once
// LZW decoder of GIF image data: reads the minimum code size and the data
// sub-blocks from the input and hands the decoded palette indices to a sink
// in runs of up to 16384 bytes.
//
// Every table and buffer index is bounded: the minimum code size must be 1 to
// 8, codes never exceed 4095, strings never exceed the stack, and a crafted
// stream ends with an error, never an overrun.

#include <cstddef>
#include <cstdint>

namespace gif {

class GifInput;

class PixelSink {
 public:
  virtual ~PixelSink() = default;
  // Takes n decoded indices. A result of 0 or below stops decoding with it.
  virtual int Put(const uint8_t* pixels, size_t n) = 0;
};

enum class LzwVariant {
  // First image of a file: a sub-block cut short is an error, and so is data
  // after the end code.
  kSingleImage,
  // Frames of an animation: a sub-block cut short is decoded as far as it
  // was read, and sub-blocks after the end code continue the stream.
  kFrame,
};

// Decodes one image whose minimum code size byte is at the input's position.
// Returns the last sink result (1 when the sink never ran), or 0 after
// recording the error (group 3 for kSingleImage, 5 for kFrame).
int DecodeLzw(GifInput& in, PixelSink& sink, LzwVariant variant);

}  // namespace gif
