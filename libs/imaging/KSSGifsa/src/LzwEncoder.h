#pragma once
// LZW encoder of GIF image data: a clear code whenever the 4096th code has
// been assigned, output in sub-blocks of 255 bytes. Strings are found in an
// open-addressing table keyed by (prefix code, pixel). Buckets keyed by the
// pixel and the low 5 bits of the prefix record which (prefix, pixel) pairs
// might have a string: lossy matching (see NeighbourTable) trades a pixel
// only when its own bucket is empty and the neighbour's is not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gif {

class GifOutput;
class NeighbourTable;

class LzwEncoder {
 public:
  // `group` names the part of the codec in error records (places 26 to 29).
  LzwEncoder(GifOutput& out, int minCodeSize, int group,
             const NeighbourTable* lossy = nullptr);
  // Writes the first clear code.
  bool Start();
  // Encodes pixels; the state carries from one call to the next.
  bool Encode(const uint8_t* pixels, size_t n);
  // Writes the last string, the end code and the remaining sub-blocks (not
  // the zero length byte).
  bool Finish();

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  void PutCode(uint32_t code);
  bool FlushFull();
  void Reset();
  // Code of the string (prefix_, *pixel), or kNone; may trade *pixel for a
  // neighbouring colour in lossy mode.
  uint16_t Lookup(uint8_t* pixel) const;

  GifOutput& out_;
  const int group_;
  const NeighbourTable* lossy_;
  uint32_t minSize_, clear_, end_;
  uint32_t size_ = 0, largest_ = 0, next_ = 0;
  uint16_t prefix_ = kNone;
  uint16_t Find(uint16_t prefix, uint8_t pixel) const;
  void Add(uint16_t prefix, uint8_t pixel, uint16_t code);

  // (prefix << 8 | pixel) << 12 | code; kEmpty for a free slot.
  std::vector<uint32_t> strings_;
  std::vector<uint8_t> buckets_;  // (prefix & 0x1F) | (pixel << 5): non-zero when used
  std::array<uint8_t, 300> block_{};
  size_t count_ = 0;
  uint32_t bitOffset_ = 0;
};

}  // namespace gif
