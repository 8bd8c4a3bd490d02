#pragma once
// LZW encoder of GIF image data with hash chains keyed by the pixel and the
// low 5 bits of the prefix code, a clear code whenever the 4096th code has
// been assigned, and output in sub-blocks of 255 bytes. An optional colour
// neighbour table turns on lossy matching (see NeighbourTable).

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
  std::vector<uint16_t> entryPrefix_;  // by own code
  std::vector<uint16_t> entryLink_;    // next code of the same chain, 0 none
  std::vector<uint16_t> heads_;        // (prefix & 0x1F) | (pixel << 5) -> code, 0 none
  std::array<uint8_t, 300> block_{};
  size_t count_ = 0;
  uint32_t bitOffset_ = 0;
};

}  // namespace gif
