// Delivering the blocks of an indexed file through the caller's callback:
// colour tables, texts and application data into the caller's buffers, and
// every frame decoded into the caller's pixel memory.

#include <cstring>
#include <vector>

#include "AniGif.h"
#include "GifError.h"
#include "GifTypes.h"
#include "KSSGifsa/GifErrors.h"
#include "LzwDecoder.h"

namespace gif {
namespace {

int Error(int code, int place) {
  Fail(code, kGroupAnimated, place);
  return -code;
}

// Rows of one frame, one index per byte, into the caller's pixel memory.
class FrameSink final : public PixelSink {
 public:
  FrameSink(uint8_t* pixels, const GIFIMAGE& img)
      : pixels_(pixels), width_(static_cast<size_t>(img.nWidth)),
        rowLength_(static_cast<size_t>(img.nRowLength)),
        order_(img.nHeight, img.bInterlace != 0) {
    y_ = width_ > 0 ? order_.Next() : -1;
  }
  int Put(const uint8_t* px, size_t n) override {
    while (n > 0 && y_ >= 0) {
      const size_t take = n < width_ - filled_ ? n : width_ - filled_;
      std::memcpy(pixels_ + rowLength_ * static_cast<size_t>(y_) + filled_, px, take);
      filled_ += take;
      px += take;
      n -= take;
      if (filled_ == width_) {
        filled_ = 0;
        y_ = order_.Next();
      }
    }
    return 1;  // pixels beyond the last row are discarded
  }

 private:
  uint8_t* pixels_;
  size_t width_, rowLength_;
  RowOrder order_;
  int y_;
  size_t filled_ = 0;
};

// Reads a colour table of n entries and, when the caller gave a buffer,
// converts it into 4-byte entries there.
bool ReadTable(GifInput& in, uint64_t pos, int n, GIFSLOT target) {
  if (n <= 0 || n > 256) return false;
  std::vector<uint8_t> raw(3 * static_cast<size_t>(n));
  if (!in.Seek(pos) || in.Read(raw.data(), raw.size()) != raw.size()) return false;
  if (target) {
    auto* out = reinterpret_cast<uint8_t*>(target);
    for (int i = 0; i < n; ++i) std::memcpy(out + 4 * i, &raw[3 * static_cast<size_t>(i)], 3);
  }
  return true;
}

// Reads a run of sub-blocks contiguously into `target`, at most `limit`
// bytes (the length found by indexing). False when the run yields nothing.
bool ReadRun(GifInput& in, uint64_t pos, uint8_t* target, size_t limit, size_t* got) {
  *got = 0;
  if (!in.Seek(pos)) return false;
  for (int n = in.ReadByte(); n > 0; n = in.ReadByte()) {
    uint8_t block[255];
    const size_t r = in.Read(block, static_cast<size_t>(n));
    const size_t take = r < limit - *got ? r : limit - *got;
    std::memcpy(target + *got, block, take);
    *got += take;
    if (r < static_cast<size_t>(n)) break;
  }
  return *got > 0;
}

union AnyRecord {
  LONG kind;
  GIFSCREEN screen;
  GIFIMAGE image;
  GIFTEXT text;
  GIFCOMMENT comment;
  GIFAPPBLOCK app;
  GIFTRAILER trailer;
};

}  // namespace

int DeliverAnimatedGif(GifInput& in, CHUNKLIST* list, ANIGIFPROC proc, void* user) {
  int result = 1;
  const DWORD count = list ? list->dwCount : 0;
  for (DWORD i = 0; i < count; ++i) {
    const auto* item = static_cast<const AnyRecord*>(list->ppItems[i]);
    const LONG kind = item->kind;
    if (kind == GIFBLOCK_TRAILER) break;
    const size_t size = BlockRecordSize(kind);
    if (size == 0) continue;
    AnyRecord copy;
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(&copy, item, size);
    switch (kind) {
      case GIFBLOCK_SCREEN: copy.screen.colourTable = 0; break;
      case GIFBLOCK_IMAGE: copy.image.colourTable = 0; break;
      case GIFBLOCK_TEXT: copy.text.data = 0; break;
      case GIFBLOCK_COMMENT: copy.comment.data = 0; break;
      case GIFBLOCK_APP: copy.app.data = 0; break;
    }
    const int index = static_cast<int>(i);
    if (proc) {
      result = proc(index, GIFPHASE_BEFORE, &copy, user);
      if (result < 1) return result;
    }
    switch (kind) {
      case GIFBLOCK_SCREEN:
        if (item->screen.bColourTable &&
            !ReadTable(in, item->screen.colourTable, item->screen.nColours, copy.screen.colourTable))
          return Error(GIFERR_READ, 1);
        break;
      case GIFBLOCK_IMAGE: {
        const GIFIMAGE& src = item->image;
        if (src.bColourTable &&
            !ReadTable(in, src.colourTable, src.nColours, copy.image.colourTable))
          return Error(GIFERR_READ, 2);
        // The caller must have replaced the file position by its pixel
        // memory, with rows at least as long as the frame is wide.
        GIFIMAGE frame = copy.image;
        frame.nWidth = src.nWidth;
        frame.nHeight = src.nHeight;
        frame.bInterlace = src.bInterlace;
        if (frame.pixels == 0 || frame.pixels == src.pixels || frame.nRowLength < src.nWidth)
          return Error(GIFERR_DEPTH, 3);
        FrameSink sink(reinterpret_cast<uint8_t*>(frame.pixels), frame);
        if (!in.Seek(src.pixels) || DecodeLzw(in, sink, LzwVariant::kFrame) <= 0)
          return Error(GIFERR_DEPTH, 3);
        break;
      }
      case GIFBLOCK_TEXT:
      case GIFBLOCK_APP: {
        const bool text = kind == GIFBLOCK_TEXT;
        const GIFSLOT target = text ? copy.text.data : copy.app.data;
        const size_t length = static_cast<size_t>(text ? item->text.nLength : item->app.nLength);
        size_t got = 0;
        if (target && !ReadRun(in, text ? item->text.data : item->app.data,
                               reinterpret_cast<uint8_t*>(target), length, &got))
          return Error(GIFERR_READ, text ? 3 : 5);
        break;
      }
      case GIFBLOCK_COMMENT:
        if (copy.comment.data) {
          auto* target = reinterpret_cast<uint8_t*>(copy.comment.data);
          const size_t length = static_cast<size_t>(item->comment.nLength);
          size_t got = 0;
          if (!ReadRun(in, item->comment.data, target, length, &got))
            return Error(GIFERR_READ, 4);
          target[got] = 0;
        }
        break;
    }
    if (proc) {
      result = proc(index, GIFPHASE_AFTER, &copy, user);
      if (result < 1) return result;
    }
  }
  return result;
}

}  // namespace gif
