/*
 * Supplies the codec's tests with input and with a second opinion on its output. DistinctPalette
 * and MakeIndices provide the colours and pixels of an Animation, WriteWithGiflib turns it into a
 * file, and ReadWithGiflib loads a file back into the same structure, so a test can compare the
 * two field by field. RawGif works below that level: each call appends bytes to one buffer in call
 * order, and nothing checks that the order makes a valid file. LastError and ClearError reach the
 * codec's error record, which outlives a single call, so a test clears it before provoking a
 * failure.
 */
#include "GifTestSupport.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "GifOutput.h"
#include "k32Comm/ErrorRecord.h"
#include "LzwEncoder.h"
#include "platform/ByteOrder.h"

namespace giftest {

// 37 is odd, so the red value alone already differs for all i below 256; i = 1 gives (37, 161,
// 75). More than 8 bits would repeat colours.
std::vector<gif::Rgb> DistinctPalette(int bits) {
  const int n = 1 << bits;
  std::vector<gif::Rgb> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Spread over the cube so that neighbours differ by many levels.
    p[static_cast<size_t>(i)] = gif::Rgb{static_cast<uint8_t>((i * 37) % 256),
                                         static_cast<uint8_t>((i * 101 + 60) % 256),
                                         static_cast<uint8_t>((i * 211 + 120) % 256)};
  }
  // Two colours are replaced by a fixed pair, one mostly blue and one yellow, instead of the
  // computed entries.
  if (n == 2) p = {gif::Rgb{10, 20, 200}, gif::Rgb{240, 220, 10}};
  return p;
}

// The generator is plain 32-bit arithmetic that wraps, so a seed gives the same pixels on every
// machine. `bits` may be at most 8, because an index is stored in one byte.
std::vector<uint8_t> MakeIndices(int width, int height, int bits, unsigned seed) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height));
  uint32_t s = seed * 2654435761u + 12345u;
  const uint32_t mask = (1u << bits) - 1;
  uint8_t v = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    s = s * 1103515245u + 12345u;
    // Bits 16 and 17 decide whether the colour changes, on average at one pixel in four; the new
    // index comes from bits 8 to 15, so the two choices use separate bits.
    if ((s >> 16) % 4 == 0) v = static_cast<uint8_t>((s >> 8) & mask);  // runs of one colour
    px[i] = v;
  }
  return px;
}

namespace {

// An empty palette becomes a null map, which giflib takes as "no table". giflib also returns null
// unless the number of colours is a power of two. The caller frees the map.
ColorMapObject* MakeMap(const std::vector<gif::Rgb>& p) {
  if (p.empty()) return nullptr;
  std::vector<GifColorType> c(p.size());
  for (size_t i = 0; i < p.size(); ++i) c[i] = GifColorType{p[i].r, p[i].g, p[i].b};
  return GifMakeMapObject(static_cast<int>(p.size()), c.data());
}

std::vector<gif::Rgb> FromMap(const ColorMapObject* m) {
  std::vector<gif::Rgb> p;
  if (!m) return p;
  for (int i = 0; i < m->ColorCount; ++i)
    p.push_back(gif::Rgb{m->Colors[i].Red, m->Colors[i].Green, m->Colors[i].Blue});
  return p;
}

}  // namespace

// The ASSERT macros return from the function on failure, which is why it returns void and reports
// only through the test. Callers that depend on the file should check for a fatal failure
// afterwards.
void WriteWithGiflib(const std::filesystem::path& path, const Animation& a) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(g, nullptr) << err;
  EGifSetGifVersion(g, true);
  ColorMapObject* global = MakeMap(a.palette);
  ASSERT_EQ(EGifPutScreenDesc(g, a.width, a.height, 8, 0, global), GIF_OK);
  // giflib made its own copy for the screen descriptor, so ours can go.
  GifFreeMapObject(global);
  if (a.loop) {
    ASSERT_EQ(EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE), GIF_OK);
    ASSERT_EQ(EGifPutExtensionBlock(g, 11, "NETSCAPE2.0"), GIF_OK);
    // Sub-block 1 holds the repeat count as a little-endian 16-bit number; 0 means repeat for
    // ever.
    const unsigned char loop[3] = {1, 0, 0};
    ASSERT_EQ(EGifPutExtensionBlock(g, 3, loop), GIF_OK);
    ASSERT_EQ(EGifPutExtensionTrailer(g), GIF_OK);
  }
  for (const Frame& f : a.frames) {
    // A graphics control extension applies to the next image, so it has to be written before that
    // image's descriptor.
    if (f.hasControl) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.disposal;
      gcb.DelayTime = f.delay;
      gcb.TransparentColor = f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent;
      GifByteType ext[4];
      const size_t len = EGifGCBToExtension(&gcb, ext);
      ASSERT_EQ(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext), GIF_OK);
    }
    ColorMapObject* local = MakeMap(f.localPalette);
    ASSERT_EQ(EGifPutImageDesc(g, f.left, f.top, f.width, f.height, f.interlace, local), GIF_OK);
    GifFreeMapObject(local);
    // giflib does not reorder rows when writing: for an interlaced frame the caller must pass them
    // in the interlaced order. `order` yields the row numbers in that order and a negative number
    // at the end.
    gif::RowOrder order(f.height, f.interlace);
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    for (int y = order.Next(); y >= 0; y = order.Next()) {
      // EGifPutLine takes a writable buffer, so each row goes through a scratch copy and the frame
      // stays untouched.
      std::copy_n(f.pixels.begin() + static_cast<ptrdiff_t>(y) * f.width, f.width, row.begin());
      ASSERT_EQ(EGifPutLine(g, row.data(), f.width), GIF_OK);
    }
    // giflib keeps the copy of a local table until the next descriptor
    // replaces it without freeing it.
    if (g->Image.ColorMap) {
      GifFreeMapObject(g->Image.ColorMap);
      // Without the null, EGifCloseFile would free the same table again.
      g->Image.ColorMap = nullptr;
    }
  }
  ASSERT_EQ(EGifCloseFile(g, &err), GIF_OK) << err;
}

// Returns a value, so it can only use EXPECT; a file that does not open gives an empty Animation.
// `loop` is not read back and stays false.
Animation ReadWithGiflib(const std::filesystem::path& path) {
  Animation a;
  int err = 0;
  GifFileType* g = DGifOpenFileName(path.c_str(), &err);
  EXPECT_NE(g, nullptr) << err;
  if (!g) return a;
  EXPECT_EQ(DGifSlurp(g), GIF_OK) << g->Error;
  a.width = g->SWidth;
  a.height = g->SHeight;
  a.palette = FromMap(g->SColorMap);
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& s = g->SavedImages[i];
    Frame f;
    f.left = s.ImageDesc.Left;
    f.top = s.ImageDesc.Top;
    f.width = s.ImageDesc.Width;
    f.height = s.ImageDesc.Height;
    f.interlace = s.ImageDesc.Interlace;
    f.localPalette = FromMap(s.ImageDesc.ColorMap);
    f.pixels.assign(s.RasterBits, s.RasterBits + static_cast<size_t>(f.width) * f.height);
    GraphicsControlBlock gcb{};
    // Fails when the frame has no control extension; the fields of `f` then keep their defaults.
    if (DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK) {
      for (int e = 0; e < s.ExtensionBlockCount; ++e)
        if (s.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) f.hasControl = true;
      f.disposal = gcb.DisposalMode;
      f.delay = gcb.DelayTime;
      // NO_TRANSPARENT_COLOR is -1, the same as the default in Frame, so no mapping back is
      // needed.
      f.transparent = gcb.TransparentColor;
    }
    a.frames.push_back(std::move(f));
  }
  DGifCloseFile(g, &err);
  return a;
}

ErrorInfo LastError() {
  ErrorInfo e;
  int constant = 0;
  e.nCode = c32GetDLLErrorInfo(nullptr, 0, &constant, &e.nModule, &e.nGroup, &e.nPlace);
  // A recorded failure must also come back with `constant` set to 1; with code 0 its value does
  // not matter.
  EXPECT_TRUE(e.nCode == 0 || constant == 1);
  return e;
}

void ClearError() { c32ResetDLLErrInfo(); }

// A file that cannot be opened gives an empty vector, not a test failure.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

RawGif& RawGif::Header(int width, int height, int globalBits) {
  // The top bit announces a global table and the low three bits hold its size as bits - 1:
  // globalBits 3 gives 0x82, a table of 8 colours. Table must then follow with exactly that many,
  // as nothing is padded here.
  const uint8_t packed = globalBits ? static_cast<uint8_t>(0x80 | (globalBits - 1)) : 0;
  bytes.insert(bytes.end(), {'G', 'I', 'F', '8', '9', 'a'});
  platform::AppendLE16(bytes, static_cast<uint16_t>(width));
  platform::AppendLE16(bytes, static_cast<uint16_t>(height));
  bytes.insert(bytes.end(), {packed, 0, 0});
  return *this;
}

RawGif& RawGif::Table(const std::vector<gif::Rgb>& colours) {
  for (const auto& c : colours) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  return *this;
}

RawGif& RawGif::Raw(std::initializer_list<uint8_t> b) {
  bytes.insert(bytes.end(), b);
  return *this;
}

RawGif& RawGif::SubBlocks(const std::vector<uint8_t>& data) {
  gif::MemoryOutput out;
  out.SubBlocks(data.data(), data.size());
  bytes.insert(bytes.end(), out.bytes.begin(), out.bytes.end());
  return *this;
}

// The image sits at position 0, 0. `packed` is written as given, so a local table or interlacing
// that it announces must be supplied by the caller.
RawGif& RawGif::Descriptor(int width, int height, uint8_t packed) {
  bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0});
  platform::AppendLE16(bytes, static_cast<uint16_t>(width));
  platform::AppendLE16(bytes, static_cast<uint16_t>(height));
  bytes.push_back(packed);
  return *this;
}

// Writes the minimum code size, the LZW sub-blocks and the empty block that ends them. Finish has
// to come before that last zero byte. No trailer is added; a test that wants a complete file
// appends 0x3B with Raw.
RawGif& RawGif::Data(int minCodeSize, const std::vector<uint8_t>& indices) {
  gif::MemoryOutput out;
  out.Byte(static_cast<uint8_t>(minCodeSize));
  gif::LzwEncoder enc(out, minCodeSize, 4);
  enc.Start();
  enc.Encode(indices.data(), indices.size());
  enc.Finish();
  out.Byte(0);
  bytes.insert(bytes.end(), out.bytes.begin(), out.bytes.end());
  return *this;
}

}  // namespace giftest
