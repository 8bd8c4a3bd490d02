#pragma once
// Writing one image with its palette as a single-image GIF89a file: header,
// global colour table, graphic control extension (transparent index),
// comment extension, image descriptor, LZW data and trailer.

#include <cstdint>
#include <span>
#include <string_view>

#include "GifTypes.h"

namespace gif {

class GifOutput;

// Rows of the image to write, in the layout of its buffer: packed bits for
// 1 bit a pixel, one index per byte for 8.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int BitsPerPixel() const = 0;
  virtual bool GetRow(int y, uint8_t* row) = 0;
};

struct GifWriteOptions {
  std::string_view comment;  // written as a comment extension when not empty
  int transparent = -1;      // -1: no graphic control extension
  bool interlace = false;
};

// Writes to `out` and returns the number of bytes written, 0 after recording
// the error (group 4). `rowCallback` (when given) runs before each row.
uint64_t WriteGif(GifOutput& out, RowSource& source, std::span<const Rgb> palette,
                  const GifWriteOptions& options, int (*rowCallback)());

// RowSource over an IndexedImage.
class ImageRowSource final : public RowSource {
 public:
  explicit ImageRowSource(const IndexedImage& image) : image_(image) {}
  int Width() const override { return image_.width; }
  int Height() const override { return image_.height; }
  int BitsPerPixel() const override { return image_.bitsPerPixel; }
  bool GetRow(int y, uint8_t* row) override;

 private:
  const IndexedImage& image_;
};

}  // namespace gif
