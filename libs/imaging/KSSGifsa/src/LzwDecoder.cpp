#include "LzwDecoder.h"

#include <array>
#include <memory>
#include <cstring>
#include <vector>

#include "GifError.h"
#include "GifInput.h"
#include "KSSGifsa/GifErrors.h"
#include "platform/ByteOrder.h"

namespace gif {
namespace {

constexpr int kMaxCodes = 4096;
constexpr uint16_t kNone = 0xFFFF;
constexpr size_t kStackSize = 8192;
constexpr size_t kPixelBufferSize = 16384;
// Bytes that may wait undecoded between sub-blocks of a frame (bits after an
// end code that a later sub-block continues).
constexpr size_t kFrameCarryLimit = 1024;

struct Places {
  int group;
  int codeSizeRead;  // minimum code size byte missing
  int firstLength;   // first length byte missing
  int shortBlock;    // sub-block cut short / length byte missing
  int badCode;       // code not in the table right after a clear or the start
  int stackFull;
  int afterEnd;      // data after the end code (single image only)
  int badCodeSize;   // minimum code size outside 1..8
};
constexpr Places kSinglePlaces{kGroupImage, 13, 13, 13, 14, 15, 16, 17};
constexpr Places kFramePlaces{kGroupAnimated, 11, 12, 14, 15, 16, 0, 17};

class Decoder {
 public:
  Decoder(GifInput& in, PixelSink& sink, LzwVariant variant)
      : in_(in), sink_(sink), frame_(variant == LzwVariant::kFrame),
        p_(frame_ ? kFramePlaces : kSinglePlaces) {}

  int Run();

 private:
  bool Fail(int code, int place) { return gif::Fail(code, p_.group, place); }
  bool Flush();
  // Decodes the codes available in data_ from bitPos_; false on failure.
  bool DecodeAvailable();
  bool Code(uint32_t code);

  GifInput& in_;
  PixelSink& sink_;
  const bool frame_;
  const Places p_;

  uint32_t minSize_ = 0, clear_ = 0, end_ = 0;
  uint32_t size_ = 0, limit_ = 0, next_ = 0;
  uint16_t prev_ = kNone;
  uint8_t prevFirst_ = 0;
  bool ended_ = false;      // the last code decoded was the end code
  bool stopped_ = false;    // the sink asked to stop
  int result_ = 1;

  std::array<uint16_t, kMaxCodes> prefix_{};
  std::array<uint8_t, kMaxCodes> suffix_{};
  std::array<uint8_t, kStackSize> stack_{};
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kPixelBufferSize);
  size_t fill_ = 0;

  std::vector<uint8_t> data_;  // undecoded bytes, 4 zero bytes of slack after them
  size_t dataBytes_ = 0;
  uint64_t bitPos_ = 0;
};

bool Decoder::Flush() {
  if (fill_ == 0) return true;
  result_ = sink_.Put(pixels_.data(), fill_);
  fill_ = 0;
  if (result_ <= 0) {
    stopped_ = true;
    return false;
  }
  return true;
}

bool Decoder::Code(uint32_t code) {
  if (code == clear_) {
    size_ = minSize_ + 1;
    limit_ = 2 * clear_ - 1;
    next_ = clear_ + 2;
    prev_ = kNone;
    return true;
  }
  const uint32_t raw = code;
  size_t sp = kStackSize;
  if (code >= next_) {
    // The string not yet in the table: the previous string and its first byte.
    if (prev_ == kNone) return Fail(GIFERR_CORRUPT, p_.badCode);
    stack_[--sp] = prevFirst_;
    code = prev_;
  }
  while (prefix_[code] != kNone) {
    if (sp == 0) return Fail(GIFERR_CORRUPT, p_.stackFull);
    stack_[--sp] = suffix_[code];
    code = prefix_[code];
  }
  const uint8_t first = suffix_[code];
  const size_t len = 1 + (kStackSize - sp);
  if (fill_ + len > kPixelBufferSize && !Flush()) return false;
  pixels_[fill_++] = first;
  std::memcpy(pixels_.data() + fill_, stack_.data() + sp, kStackSize - sp);
  fill_ += kStackSize - sp;

  if (prev_ != kNone && next_ < kMaxCodes) {
    prefix_[next_] = prev_;
    suffix_[next_] = first;
    ++next_;
  }
  prev_ = static_cast<uint16_t>(raw);
  prevFirst_ = first;
  if (next_ > limit_ && next_ != kMaxCodes) {
    ++size_;
    limit_ = (1u << size_) - 1;
  }
  return true;
}

bool Decoder::DecodeAvailable() {
  const uint64_t totalBits = uint64_t{dataBytes_} * 8;
  while (!ended_ && totalBits - bitPos_ >= size_) {
    const size_t byte = static_cast<size_t>(bitPos_ / 8);
    // data_ keeps 4 bytes of slack after the last byte read.
    const uint32_t word = platform::LoadLE32(&data_[byte]);
    const uint32_t code = (word >> (bitPos_ % 8)) & ((1u << size_) - 1);
    bitPos_ += size_;
    if (code == end_) {
      ended_ = true;
      break;
    }
    if (!Code(code)) return false;
  }
  return true;
}

int Decoder::Run() {
  const int m = in_.ReadByte();
  if (m < 0) return Fail(GIFERR_READ, p_.codeSizeRead);
  // A code size of 1 (two colours, first codes of 2 bits) is rare but valid:
  // one-pixel pictures on web pages use it.
  if (m < 1 || m > 8) return Fail(GIFERR_CORRUPT, p_.badCodeSize);
  minSize_ = static_cast<uint32_t>(m);
  clear_ = 1u << minSize_;
  end_ = clear_ + 1;
  for (uint32_t i = 0; i < kMaxCodes; ++i) {
    prefix_[i] = kNone;
    suffix_[i] = i < clear_ ? static_cast<uint8_t>(i) : 0;
  }
  size_ = minSize_ + 1;
  limit_ = 2 * clear_ - 1;
  next_ = clear_ + 2;
  data_.assign(4, 0);

  int n = in_.ReadByte();
  if (n < 0) return Fail(GIFERR_READ, p_.firstLength);
  while (n > 0) {
    if (ended_ && !frame_) return Fail(GIFERR_CORRUPT, p_.afterEnd);
    ended_ = false;
    // Keep the bytes that still hold undecoded bits, then append the block.
    const size_t consumed = static_cast<size_t>(bitPos_ / 8);
    const size_t keep = dataBytes_ - consumed;
    if (keep + static_cast<size_t>(n) > kFrameCarryLimit)
      return Fail(GIFERR_CORRUPT, p_.stackFull);
    std::memmove(data_.data(), data_.data() + consumed, keep);
    bitPos_ %= 8;
    data_.resize(keep + static_cast<size_t>(n) + 4);
    const size_t got = in_.Read(data_.data() + keep, static_cast<size_t>(n));
    if (got < static_cast<size_t>(n) && (!frame_ || got == 0))
      return Fail(GIFERR_READ, p_.shortBlock);
    dataBytes_ = keep + got;
    std::memset(data_.data() + dataBytes_, 0, data_.size() - dataBytes_);
    if (!DecodeAvailable()) return stopped_ ? result_ : 0;
    if (!Flush()) return result_;
    n = in_.ReadByte();
    if (n < 0) return Fail(GIFERR_READ, p_.shortBlock);
  }
  return result_;
}

}  // namespace

int DecodeLzw(GifInput& in, PixelSink& sink, LzwVariant variant) {
  auto decoder = std::make_unique<Decoder>(in, sink, variant);
  return decoder->Run();
}

}  // namespace gif
