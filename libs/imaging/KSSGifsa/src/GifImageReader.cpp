/*
 * Turns the LZW data of a GIF's first image into rows of a target buffer. ReadGifImage seeks to
 * the data position in the header, and DecodeLzw then pushes runs of indices into RowBuilder. The
 * runs ignore row borders, so RowBuilder cuts them at the image width, asks RowOrder where each
 * row belongs and passes it on in stored order. The IndexedImage overload sizes the pixel buffer
 * and takes the same path through ImageTarget.
 */
#include <cstring>
#include <vector>

#include "GifError.h"
#include "GifInput.h"
#include "GifReader.h"
#include "K32MISC/K32Misc.h"
#include "KSSGifsa/GifErrors.h"
#include "LzwDecoder.h"

namespace gif {
namespace {

// Cuts decoded indices into rows and hands each finished row to the target.
class RowBuilder final : public PixelSink {
 public:
  RowBuilder(const GifHeader& h, RowTarget& target, int (*cb)())
      : h_(h), target_(target), cb_(cb), order_(h.height, h.interlaced),
        byteRow_(static_cast<size_t>(h.width)),
        bitRow_((static_cast<size_t>(h.width) + 7) / 8) {}

  int Put(const uint8_t* px, size_t n) override {
    // Indices beyond the last row are dropped and still reported as success, so surplus pixels do
    // not fail the decode.
    while (n > 0 && !done_) {
      const size_t want = static_cast<size_t>(h_.width) - filled_;
      // With width 10, 7 indices held and 5 arriving, 3 complete the row and the other 2 start the
      // next.
      const size_t take = n < want ? n : want;
      std::memcpy(byteRow_.data() + filled_, px, take);
      filled_ += take;
      px += take;
      n -= take;
      if (filled_ == static_cast<size_t>(h_.width) && !FinishRow()) return 0;
    }
    return 1;
  }

 private:
  bool FinishRow() {
    filled_ = 0;
    const int y = order_.Next();
    const uint32_t w = static_cast<uint32_t>(h_.width);
    const uint8_t* row = byteRow_.data();
    if (h_.imageType == kTypeBW) {
      if (h_.inverted) {
        for (auto& b : byteRow_) b = b ? 0xFF : 0;
        k32MiscInvert(byteRow_.data(), w);
      }
      k32MiscPackBits(byteRow_.data(), bitRow_.data(), w, 0);
      row = bitRow_.data();
    }
    if (!target_.MergeRow(y, row)) return false;
    // The callback runs after the merge, so the row at which it stops is already in the target.
    if (cb_ && cb_() == 0) return Fail(GIFERR_STOPPED, kGroupImage, 241);
    if (++rows_ == h_.height) done_ = true;
    return true;
  }

  const GifHeader& h_;
  RowTarget& target_;
  int (*cb_)();
  RowOrder order_;
  std::vector<uint8_t> byteRow_;
  std::vector<uint8_t> bitRow_;
  size_t filled_ = 0;
  int rows_ = 0;
  bool done_ = false;
};

class ImageTarget final : public RowTarget {
 public:
  explicit ImageTarget(IndexedImage& image) : image_(image) {}
  bool MergeRow(int y, const uint8_t* row) override {
    if (y < 0 || y >= image_.height) return false;
    std::memcpy(image_.Row(y), row, image_.RowBytes());
    return true;
  }

 private:
  IndexedImage& image_;
};

}  // namespace

int ReadGifImage(GifInput& in, const GifHeader& header, RowTarget& target, int (*cb)()) {
  if (!in.Seek(header.dataPos)) return Fail(GIFERR_READ, kGroupImage, 13);
  RowBuilder builder(header, target, cb);
  return DecodeLzw(in, builder, LzwVariant::kSingleImage);
}

int ReadGifImage(GifInput& in, const GifHeader& header, IndexedImage& image, int (*cb)()) {
  image.width = header.width;
  image.height = header.height;
  image.bitsPerPixel = header.bitsPerPixel;
  // RowBytes depends on the width and depth set above: 10 pixels take 2 bytes at 1 bit, 10 at 8
  // bits. Rows that never arrive stay 0.
  image.pixels.assign(image.RowBytes() * static_cast<size_t>(image.height), 0);
  ImageTarget target(image);
  return ReadGifImage(in, header, target, cb);
}

}  // namespace gif
