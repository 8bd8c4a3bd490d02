/*
 * Compresses palette indices into GIF LZW codes packed in sub-blocks. Start must come first, then
 * any number of Encode calls, then Finish. The current string lives in prefix_ between calls, so
 * matches run across row borders. Encode extends that string while the hash table knows it,
 * otherwise emits its code and adds the longer string. PutCode packs bits into block_, which
 * FlushFull empties in blocks of 255 bytes.
 */
#include "LzwEncoder.h"

#include <cstring>

#include "GifError.h"
#include "GifOutput.h"
#include "KSSGifsa/GifErrors.h"
#include "NeighbourTable.h"
#include "platform/ByteOrder.h"

namespace gif {
namespace {
constexpr uint32_t kMaxCodes = 4096;
constexpr size_t kBuckets = 8192;
constexpr int kSlotBits = 14;  // 16384 slots for at most 4096 strings
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kEmpty = 0xFFFFFFFFu;
// Five prefix bits and eight pixel bits fill the 8192 buckets; prefixes 1 and 33 share one, so a
// used bucket is a hint and not a match.
inline size_t Bucket(uint16_t prefix, uint8_t pixel) {
  return (prefix & 0x1Fu) | (static_cast<size_t>(pixel) << 5);
}
inline uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }
}  // namespace

LzwEncoder::LzwEncoder(GifOutput& out, int minCodeSize, int group, const NeighbourTable* lossy)
    : out_(out), group_(group), lossy_(lossy), minSize_(static_cast<uint32_t>(minCodeSize)),
      clear_(1u << minCodeSize), end_(clear_ + 1) {}

bool LzwEncoder::Start() {
  strings_.assign(size_t{1} << kSlotBits, kEmpty);
  buckets_.assign(kBuckets, 0);
  block_.fill(0);
  count_ = 0;
  bitOffset_ = 0;
  size_ = minSize_ + 1;
  largest_ = (1u << size_) - 1;
  next_ = clear_ + 2;
  PutCode(clear_);
  prefix_ = kNone;
  return true;
}

void LzwEncoder::PutCode(uint32_t code) {
  // A code of at most 12 bits after at most 7 bits fits the next 3 bytes; the
  // block keeps room beyond the 255 bytes of a full sub-block.
  uint8_t* at = &block_[count_];
  // The code is ORed in, so the bits beyond the write position must be zero. At bit offset 5, a
  // 9-bit code advances one byte and leaves offset 6.
  platform::StoreLE32(at, platform::LoadLE32(at) | (code << bitOffset_));
  count_ += (bitOffset_ + size_) / 8;
  bitOffset_ = (bitOffset_ + size_) % 8;
}

bool LzwEncoder::FlushFull() {
  while (count_ > 254) {
    const uint8_t len = 255;
    if (!out_.Write(&len, 1)) return Fail(GIFERR_WRITE, group_, 26);
    if (!out_.Write(block_.data(), 255)) return Fail(GIFERR_WRITE, group_, 27);
    // With count_ at 256, two bytes move down: one whole byte and the one still being filled.
    const size_t rest = count_ - 255 + 1;  // with the partial byte
    std::memmove(block_.data(), block_.data() + 255, rest);
    std::memset(block_.data() + rest, 0, block_.size() - rest);
    count_ -= 255;
  }
  return true;
}

void LzwEncoder::Reset() {
  // Must go out before size_ shrinks, since the decoder still reads at the old width.
  PutCode(clear_);
  size_ = minSize_ + 1;
  std::fill(strings_.begin(), strings_.end(), kEmpty);
  std::fill(buckets_.begin(), buckets_.end(), uint8_t{0});
  next_ = clear_ + 2;
  largest_ = (1u << size_) - 1;
}

uint16_t LzwEncoder::Find(uint16_t prefix, uint8_t pixel) const {
  // The key takes 20 bits, 12 of prefix and 8 of pixel, which leaves the low 12 bits of a slot for
  // the code.
  const uint32_t key = (uint32_t{prefix} << 8) | pixel;
  for (uint32_t i = Slot(key);; i = (i + 1) & kSlotMask) {
    const uint32_t v = strings_[i];
    if (v == kEmpty) return kNone;
    if ((v >> 12) == key) return static_cast<uint16_t>(v & 0xFFF);
  }
}

void LzwEncoder::Add(uint16_t prefix, uint8_t pixel, uint16_t code) {
  const uint32_t key = (uint32_t{prefix} << 8) | pixel;
  uint32_t i = Slot(key);
  while (strings_[i] != kEmpty) i = (i + 1) & kSlotMask;
  strings_[i] = (key << 12) | code;
  buckets_[Bucket(prefix, pixel)] = 1;
}

// May replace *pixel; the caller must go on with the new value, so that the string it adds matches
// what the decoder rebuilds.
uint16_t LzwEncoder::Lookup(uint8_t* pixel) const {
  if (prefix_ == kNone) return *pixel;
  if (lossy_ && !buckets_[Bucket(prefix_, *pixel)]) {
    // No string extends the prefix by this pixel: take a near colour whose
    // bucket is in use, whether or not it holds this very prefix.
    *pixel = lossy_->Trade(*pixel, [&](uint8_t a) { return buckets_[Bucket(prefix_, a)] != 0; });
  }
  return Find(prefix_, *pixel);
}

bool LzwEncoder::Encode(const uint8_t* pixels, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t p = pixels[i];
    const uint16_t found = Lookup(&p);
    if (found != kNone) {
      prefix_ = found;
      continue;
    }
    PutCode(prefix_);
    if (next_ < kMaxCodes) {
      // The decoder's table lags one entry behind, so the width grows only when the new code no
      // longer fits: from 3 bits to 4 when code 8 is added, after the preceding code went out in
      // 3.
      if (next_ > largest_) {
        ++size_;
        largest_ = 2 * largest_ + 1;
      }
      Add(prefix_, p, static_cast<uint16_t>(next_));
      ++next_;
      if (next_ == kMaxCodes) Reset();
    } else {
      Reset();
    }
    // The pixel that broke the match is not in the emitted code, so it starts the next string,
    // even after a reset.
    prefix_ = p;
    if (count_ > 254 && !FlushFull()) return false;
  }
  return true;
}

bool LzwEncoder::Finish() {
  if (prefix_ != kNone) PutCode(prefix_);
  PutCode(end_);
  if (bitOffset_ != 0) {
    // Counts the partly filled last byte, which would otherwise be lost; its unused high bits are
    // zero.
    ++count_;
    bitOffset_ = 0;
  }
  if (!FlushFull()) return false;
  if (count_ > 0) {
    const uint8_t len = static_cast<uint8_t>(count_);
    if (!out_.Write(&len, 1)) return Fail(GIFERR_WRITE, group_, 28);
    if (!out_.Write(block_.data(), count_)) return Fail(GIFERR_WRITE, group_, 29);
  }
  count_ = 0;
  return true;
}

}  // namespace gif
