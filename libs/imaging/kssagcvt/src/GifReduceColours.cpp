// Reducing every frame of an animation to one colour table: black and
// white, 256 greys, or 16 or 256 colours chosen for all frames together.

#include <new>
#include <vector>

#include "GifReencode.h"
#include "k32Cvt/k32Cvt.h"

namespace gvt {
namespace {

constexpr int kTypeBilevel = 64;
constexpr int kTypeGrey = 32;
constexpr int kType16 = 8;

// An empty vector means that the read failed; callers test for it.
std::vector<BYTE> Pixels(HBUF32 h, int width, int height, int bytes) {
  std::vector<BYTE> v(static_cast<size_t>(width) * static_cast<size_t>(height) *
                      static_cast<size_t>(bytes));
  if (!buf32GetMem(h, 0, 0, width, height, v.data())) v.clear();
  return v;
}

// Replaces the frame's picture by an 8-bit buffer of these indices.
bool PutIndices(GifFrame& f, const std::vector<BYTE>& indices) {
  // The new buffer is filled completely before it replaces the picture, so a failure leaves the
  // frame as it was.
  HBUF32 h = nullptr;
  if (!buf32Alloc(&h, 8, f.width, f.height, BUF32_KIND_STRIPS, nullptr)) return false;
  OwnedBuffer owned(h);
  if (!buf32MergeMem(h, 0, 0, indices.data(), f.width, f.height)) return false;
  f.picture = std::move(owned);
  return true;
}

// Through the conversion library to a new buffer of type `to` (1 or 8 bits)
// and out as one index byte a pixel.
bool Convert(GifFrame& f, DWORD to, std::vector<BYTE>& indices) {
  HBUF32 converted = nullptr;
  if (!cvt32BufType(2, nullptr, IMGTYPE_RGB24, to, f.picture.get(), &converted, nullptr, nullptr,
                    0, 0, 0))
    return false;
  // Takes ownership at once, so each return below frees the converted buffer.
  OwnedBuffer owned(converted);
  const size_t n = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  if (to == kTypeGrey) {
    indices = Pixels(converted, f.width, f.height, 1);
    return indices.size() == n;
  }
  // Rows of 1-bit pixels are padded to whole bytes: a width of 10 takes 2 bytes.
  const size_t stride = (static_cast<size_t>(f.width) + 7) / 8;
  std::vector<BYTE> bits(stride * static_cast<size_t>(f.height));
  if (!buf32GetMem(converted, 0, 0, f.width, f.height, bits.data())) return false;
  indices.resize(n);
  // The highest bit is the leftmost pixel. For x = 10 the bit is in byte 1 of the row, shifted
  // down by 5.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      indices[static_cast<size_t>(y) * f.width + x] =
          (bits[stride * y + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  return true;
}

bool ToBilevel(GifSource& source, GifColours& out) {
  // The order matters, because the bits from Convert are used directly as indices: 0 is black and
  // 1 is white.
  out.table = {{0, 0, 0}, {255, 255, 255}};
  out.bits = 1;
  out.imageType = kTypeBilevel;
  for (GifFrame& f : source.frames) {
    std::vector<BYTE> indices;
    if (!Convert(f, kTypeBilevel, indices) || !PutIndices(f, indices)) return false;
    // Two-colour output keeps no transparency.
    f.mask.reset();
    f.transparent = -1;
  }
  return true;
}

bool ToGrey(GifSource& source, GifColours& out) {
  out.table.resize(256);
  // Entry i is grey level i, so the converted grey bytes serve as indices without a lookup.
  for (int i = 0; i < 256; ++i) out.table[static_cast<size_t>(i)] = {BYTE(i), BYTE(i), BYTE(i)};
  out.bits = 8;
  out.imageType = 4;
  for (GifFrame& f : source.frames) {
    std::vector<BYTE> indices;
    if (!Convert(f, kTypeGrey, indices)) return false;
    if (f.mask) {
      // Index 0 is transparent; opaque black moves to the next grey.
      const std::vector<BYTE> mask = Pixels(f.mask.get(), f.width, f.height, 1);
      // Also catches a mask that could not be read, which comes back empty.
      if (mask.size() != indices.size()) return false;
      for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = mask[i] == 0 ? 0 : (indices[i] == 0 ? 1 : indices[i]);
      f.transparent = 0;
    }
    if (!PutIndices(f, indices)) return false;
  }
  return true;
}

// Works in two passes, since the table must suit all frames: the first feeds every picture to the
// builder, the second maps each picture to the finished palette. The masks are kept between the
// passes, while the pictures are read again, so only one is held here as 24-bit bytes at a time.
bool ToOptimal(GifSource& source, int count, GifColours& out) {
  bool anyMask = false;
  for (const GifFrame& f : source.frames) anyMask = anyMask || f.mask;
  // One mask in any frame costs the whole animation an entry: 256 leaves 255 colours and 16 leaves
  // 15.
  const int colours = count - (anyMask ? 1 : 0);
  PaletteBuilder builder;
  std::vector<std::vector<BYTE>> masks(source.frames.size());
  for (size_t i = 0; i < source.frames.size(); ++i) {
    const GifFrame& f = source.frames[i];
    const std::vector<BYTE> rgb = Pixels(f.picture.get(), f.width, f.height, 3);
    if (f.mask) masks[i] = Pixels(f.mask.get(), f.width, f.height, 1);
    if (rgb.empty() || (f.mask && masks[i].empty())) return false;
    builder.Add(rgb.data(), f.mask ? masks[i].data() : nullptr, rgb.size() / 3);
  }
  std::vector<Rgb> palette = builder.Build(colours);
  PaletteMapper mapper(palette);
  // Brings the table to exactly count entries, also when the builder returned fewer colours.
  palette.resize(static_cast<size_t>(count), Rgb{0, 0, 0});  // the reserved entry stays black
  // The last index, 255 or 15. It is given to transparent pixels in frames with a mask; frames
  // without one are marked -1.
  const int reserved = count - 1;
  for (size_t i = 0; i < source.frames.size(); ++i) {
    GifFrame& f = source.frames[i];
    const std::vector<BYTE> rgb = Pixels(f.picture.get(), f.width, f.height, 3);
    if (rgb.empty()) return false;
    std::vector<BYTE> indices(rgb.size() / 3);
    for (size_t p = 0; p < indices.size(); ++p)
      indices[p] = f.mask && masks[i][p] == 0 ? static_cast<BYTE>(reserved) : mapper.Map(&rgb[3 * p]);
    f.transparent = f.mask ? reserved : -1;
    if (!PutIndices(f, indices)) return false;
  }
  out.table = std::move(palette);
  out.bits = count == 16 ? 4 : 8;
  out.imageType = count == 16 ? kType16 : 4;
  return true;
}

}  // namespace

// Expects frames with 24-bit pictures and replaces them with 8-bit index buffers, one frame after
// another. After a failure some frames may already be converted, so the source cannot be reduced
// again. An image type other than the bilevel, grey and 16-colour ones gives 256 colours.
bool ReduceGifColours(GifSource& source, int imageType, GifColours& colours) {
  try {
    bool done;
    if (imageType == kTypeBilevel) done = ToBilevel(source, colours);
    else if (imageType == kTypeGrey) done = ToGrey(source, colours);
    else done = ToOptimal(source, imageType == kType16 ? 16 : 256, colours);
    // The helpers only return false; the reason is recorded here, once for all of them.
    if (!done) GifFail(kGifErrMemory, 200, 1);
    return done;
  } catch (const std::bad_alloc&) {
    GifFail(kGifErrMemory, 200, 2);
    return false;
  }
}

}  // namespace gvt
