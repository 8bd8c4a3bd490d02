#pragma once
// Plain in-memory types shared by the codec's readers and writers.

#include <cstdint>
#include <string>
#include <vector>

namespace gif {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Image type codes of the buffers the codec fills and writes.
constexpr int kTypeBW = 64;
constexpr int kTypeColour16 = 8;
constexpr int kTypeColour256 = 4;
constexpr int kTypeGrey = 32;

// An image held in memory: one palette index per byte, or packed bits (most
// significant first) for bitsPerPixel 1, rows top first without padding.
struct IndexedImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 8;  // 1 or 8
  std::vector<uint8_t> pixels;

  size_t RowBytes() const {
    return bitsPerPixel == 1 ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
  }
  uint8_t* Row(int y) { return pixels.data() + RowBytes() * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return pixels.data() + RowBytes() * static_cast<size_t>(y); }
};

// What the header reader learns about the first image of a file.
struct GifHeader {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  int tableBits = 0;       // rounded: 1, 4 or 8
  int tableEntries = 0;    // 2^(size field + 1)
  uint64_t tablePos = 0;
  uint64_t dataPos = 0;
  int imageType = 0;
  int bitsPerPixel = 8;    // of the buffer: 1 or 8
  bool grey = false;
  bool inverted = false;
  bool twoColour = false;
  int transparent = -1;    // index, -1 none
  bool hasTransparentColour = false;
  Rgb transparentColour;
  std::vector<Rgb> palette;  // as handed out (black and white forced for type 64)
  std::string comment;       // text of the last extension before the image, when a comment
};

// Order in which the rows of an image are stored: top first, or the four
// passes of an interlaced image (every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1).
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
  // The next stored row, or -1 once every row has come.
  int Next();

 private:
  int height_;
  bool interlaced_;
  int count_ = 0;
  int y_ = 0;
  int step_ = 8;
  int pass_ = 1;
};

}  // namespace gif
