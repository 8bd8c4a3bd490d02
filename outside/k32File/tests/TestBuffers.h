#pragma once
// Buffers made from test pictures and read back for comparison, shared by
// the tests of the file-format and image libraries.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "k32Base/k32Base.h"
#include "testing/TestPictures.h"

namespace k32test {

// A buffer holding the picture's pixels (1 channel: 8-bit, 3: 24-bit,
// 4: 32-bit); freed on destruction unless released.
class OwnedBuffer {
 public:
  explicit OwnedBuffer(HBUF32 b = nullptr) : b_(b) {}
  ~OwnedBuffer() { if (b_) buf32Free(b_); }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;
  HBUF32 get() const { return b_; }
  HBUF32* out() { return &b_; }
  void reset(HBUF32 b = nullptr) { if (b_) buf32Free(b_); b_ = b; }

 private:
  HBUF32 b_;
};

HBUF32 BufferFromPicture(const vmbtest::Picture& p);
// A buffer of any depth filled from raw rows (top first, unpadded).
HBUF32 BufferFromBytes(int bits, int width, int height, const std::vector<uint8_t>& bytes);
// All bytes of a buffer, rows top first, unpadded.
std::vector<uint8_t> BufferBytes(HBUF32 b);
// Width, height and bits a pixel.
struct Shape {
  int width = 0, height = 0, bits = 0;
  bool operator==(const Shape&) const = default;
};
Shape ShapeOf(HBUF32 b);
// One page of a TIFF file written by WriteTiffPages: samples of `bits`
// bits, contiguous, rows top first.
struct TiffPage {
  int width, height, samples, bits, photometric;
  const void* data;
};
// Writes the pages as one TIFF file (libtiff, uncompressed); false on error.
bool WriteTiffPages(const std::filesystem::path& path, const std::vector<TiffPage>& pages);

// Largest difference between two byte arrays of equal size (256 when sizes differ).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace k32test
