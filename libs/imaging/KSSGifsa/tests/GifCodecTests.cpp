// The single-image reader and writer over memory: round trips, the bytes the
// writer produces, how the reader classifies colour tables, and what crafted
// streams do to the decoder.

#include <gtest/gtest.h>

#include <numeric>

#include "GifInput.h"
#include "GifOutput.h"
#include "GifReader.h"
#include "GifTestSupport.h"
#include "GifWriter.h"
#include "KSSGifsa/GifErrors.h"

using gif::Rgb;
using giftest::RawGif;

namespace {

// Builds a test image from seeded indices. One-bit images are packed into rows with the leftmost
// pixel in the top bit, so pixel x = 10 lands in byte 1 as 0x80 >> 2 = 0x20. Other depths keep one
// index per byte and leave bitsPerPixel at its default.
gif::IndexedImage MakeImage(int w, int h, int bits, unsigned seed) {
  gif::IndexedImage img;
  img.width = w;
  img.height = h;
  const auto idx = giftest::MakeIndices(w, h, bits, seed);
  if (bits == 1) {
    img.bitsPerPixel = 1;
    // RowBytes() takes no arguments and can go by nothing but the image's own fields, so the depth
    // must be set before this call. The zero fill matters because the loop below only sets bits.
    img.pixels.assign(img.RowBytes() * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (idx[static_cast<size_t>(y) * w + x]) img.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  } else {
    img.pixels = idx;
  }
  return img;
}

// Writes the image to memory and checks on every call that the count WriteGif returns equals the
// bytes that reached the output. The check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value.
std::vector<uint8_t> Encode(const gif::IndexedImage& img, const std::vector<Rgb>& palette,
                            const gif::GifWriteOptions& opt = {}) {
  gif::MemoryOutput out;
  gif::ImageRowSource src(img);
  const uint64_t n = gif::WriteGif(out, src, palette, opt, nullptr);
  EXPECT_EQ(n, out.bytes.size());
  return out.bytes;
}

// The defaults describe a failed header: result stays 0 when the pixels were not tried, so a test
// can ask for result > 0 to mean that both stages worked.
struct Decoded {
  bool headerOk = false;
  int result = 0;
  gif::GifHeader header;
  gif::IndexedImage image;
};

// Both readers share one input object. ReadGifHeader must run first, since ReadGifImage carries on
// from the position and the header it leaves behind.
Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  gif::MemoryInput in(bytes);
  d.headerOk = gif::ReadGifHeader(in, d.header);
  if (d.headerOk) d.result = gif::ReadGifImage(in, d.header, d.image, nullptr);
  return d;
}

// Packs (code, size) pairs low bits first into sub-blocks.
std::vector<uint8_t> PackCodes(int minCodeSize, const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> data;
  uint32_t acc = 0;
  int bits = 0;
  for (auto [code, size] : codes) {
    // Each code goes above the bits still waiting. The codes 4, 1, 1, 5 at 3 bits give 4 + (1 <<
    // 3) + (1 << 6) + (5 << 9) = 0x0A4C, stored as 0x4C, 0x0A.
    acc |= static_cast<uint32_t>(code) << bits;
    bits += size;
    // At most 7 bits are left after this loop, so even a 12-bit code reaches no further than bit
    // 19 of the 32-bit accumulator.
    while (bits >= 8) {
      data.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  // A last partial byte is padded with zero bits at the top. Codes that end exactly on a byte
  // boundary add no extra byte.
  if (bits) data.push_back(static_cast<uint8_t>(acc));
  std::vector<uint8_t> out{static_cast<uint8_t>(minCodeSize)};
  RawGif g;
  // SubBlocks puts in the length bytes and the closing zero length. DecoderEdgeStreams relies on
  // that zero being the last byte when it pops it.
  g.SubBlocks(data);
  out.insert(out.end(), g.bytes.begin(), g.bytes.end());
  return out;
}

// Wraps image data in an otherwise well-formed file with a global table. The data is copied as it
// stands, including its minimum code size and block lengths, so a test can pass damaged data and
// know that nothing else is wrong.
std::vector<uint8_t> WithData(int w, int h, const std::vector<Rgb>& pal, const std::vector<uint8_t>& data) {
  RawGif g;
  // Finds the smallest depth whose table holds the palette, at least 1: 2 entries give 1, 4 give 2
  // and 5 give 3.
  int bits = 1;
  while ((1u << bits) < pal.size()) ++bits;
  g.Header(w, h, bits).Table(pal).Descriptor(w, h, 0);
  g.bytes.insert(g.bytes.end(), data.begin(), data.end());
  g.Raw({0x3B});
  return g.bytes;
}

// Stands in for an image on either side of the codec and records the row numbers in the order they
// are asked for or delivered. The pixel values play no part.
class RowLog final : public gif::RowSource, public gif::RowTarget {
 public:
  explicit RowLog(int h) : h_(h) {}
  int Width() const override { return 3; }
  int Height() const override { return h_; }
  int BitsPerPixel() const override { return 8; }
  bool GetRow(int y, uint8_t* row) override {
    rows.push_back(y);
    // Three bytes are one full row, because Width() is 3 at 8 bits a pixel. Both numbers must
    // change together.
    std::fill_n(row, 3, 0);
    return true;
  }
  bool MergeRow(int y, const uint8_t*) override {
    rows.push_back(y);
    return true;
  }
  std::vector<int> rows;

 private:
  int h_;
};

}  // namespace

// The widths 37 and 301 both leave 5 pixels in the last byte of a one-bit row, and 1 x 1 leaves
// the later interlace passes without a row.
TEST(GifCodec, RoundTripsEveryDepthPlainAndInterlaced) {
  struct Size {
    int w, h;
  };
  for (int bits = 1; bits <= 8; ++bits) {
    for (bool interlace : {false, true}) {
      for (Size s : {Size{1, 1}, Size{37, 23}, Size{301, 97}}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, interlace " << interlace << ", " << s.w << "x" << s.h);
        const auto img = MakeImage(s.w, s.h, bits, static_cast<unsigned>(bits * 7 + s.w));
        // One-bit images need exactly black and white here. Any other pair of colours would come
        // back as 8 bits a pixel and fail the depth check, as ColourTableClassification shows.
        const auto pal = bits == 1 ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}
                                   : giftest::DistinctPalette(bits);
        gif::GifWriteOptions opt;
        opt.interlace = interlace;
        const Decoded d = Decode(Encode(img, pal, opt));
        ASSERT_TRUE(d.headerOk);
        EXPECT_GT(d.result, 0);
        EXPECT_EQ(d.header.interlaced, interlace);
        EXPECT_EQ(d.image.bitsPerPixel, img.bitsPerPixel);
        EXPECT_EQ(d.image.pixels, img.pixels);
        EXPECT_EQ(d.header.palette.size(), size_t{1} << bits);
        // The type follows the table: 64 for black and white, 8 for 4 to 16 distinct colours, 4
        // for 32 and more.
        EXPECT_EQ(d.header.imageType, bits == 1 ? 64 : (bits <= 4 ? 8 : 4));
      }
    }
  }
}

TEST(GifCodec, WriterHeaderTablesAndExtensions) {
  gif::IndexedImage img = MakeImage(4, 2, 4, 1);
  // 16 entries: a 16-entry table, packed byte 0xB3, minimum code size 4.
  auto b = Encode(img, giftest::DistinctPalette(4));
  // Byte 10 is the packed field after the 6-byte signature and the 4-byte size. 0xB3 has the top
  // bit for a global table and 3 in its low three bits, which means 2 << 3 = 16 entries.
  EXPECT_EQ(b[10], 0xB3);
  // 13 bytes of header, 16 * 3 = 48 bytes of table and a 10-byte image descriptor come before the
  // minimum code size, so it sits at offset 71.
  EXPECT_EQ(b[13 + 48 + 10], 4);
  EXPECT_EQ(b.back(), 0x3B);

  // Black and white: two entries, packed 0x80, minimum code size 2.
  b = Encode(MakeImage(9, 3, 1, 2), {{0, 0, 0}, {255, 255, 255}});
  EXPECT_EQ(b[10], 0x80);
  // The table takes 2 * 3 = 6 bytes here. GIF starts one-bit images at code size 2, so the value
  // is not the depth of the image.
  EXPECT_EQ(b[13 + 6 + 10], 2);

  // 20 entries: a 32-entry table whose last 12 entries are black.
  std::vector<Rgb> pal20(20, Rgb{9, 9, 9});
  b = Encode(img, pal20);
  // The low three bits of 0xC4 are 4, so the table has 2 << 4 = 32 entries, the next power of two
  // above 20.
  EXPECT_EQ(b[10], 0xC4);
  for (int i = 20; i < 32; ++i) EXPECT_EQ(b[13 + 3 * i] + b[14 + 3 * i] + b[15 + 3 * i], 0);

  // Transparent index 5 writes a graphic control extension, -1 none.
  gif::GifWriteOptions opt;
  opt.transparent = 5;
  b = Encode(img, giftest::DistinctPalette(4), opt);
  // The block is introducer, label, length 4, flags with the transparency bit, a two-byte delay of
  // 0, the index 5 and the closing zero.
  const std::vector<uint8_t> gce{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x05, 0x00};
  EXPECT_TRUE(std::equal(gce.begin(), gce.end(), b.begin() + 13 + 48));
  b = Encode(img, giftest::DistinctPalette(4));
  // With no extension the image separator 0x2C follows the table directly.
  EXPECT_EQ(b[13 + 48], 0x2C);

  // Comments: 255 bytes one sub-block, 256 bytes 255 + 1, empty none.
  for (size_t len : {size_t{255}, size_t{256}}) {
    const std::string text(len, 'c');
    opt = {};
    opt.comment = text;
    b = Encode(img, giftest::DistinctPalette(4), opt);
    // Offset 61 is the first byte after the header and the 16-entry table, where the comment
    // extension begins.
    const size_t at = 13 + 48;
    EXPECT_EQ(b[at], 0x21);
    EXPECT_EQ(b[at + 1], 0xFE);
    EXPECT_EQ(b[at + 2], 255);
    if (len == 255) {
      EXPECT_EQ(b[at + 3 + 255], 0);
    } else {
      // The second length byte is at at + 258, its single character at at + 259 and the closing
      // zero at at + 260.
      EXPECT_EQ(b[at + 3 + 255], 1);
      EXPECT_EQ(b[at + 3 + 255 + 2], 0);
    }
    const Decoded d = Decode(b);
    EXPECT_EQ(d.header.comment, text);
  }
}

TEST(GifCodec, CountingMatchesWrittenSizeAndBadInputIsRefused) {
  const auto img = MakeImage(120, 80, 8, 3);
  gif::CountingOutput counter;
  gif::ImageRowSource src(img);
  const auto pal = giftest::DistinctPalette(8);
  // A counting output must see the same bytes as a real one, since callers use it to learn a
  // file's size without writing it.
  EXPECT_EQ(gif::WriteGif(counter, src, pal, {}, nullptr), Encode(img, pal).size());

  // A source with 24 bits a pixel has no palette indices to code, so the writer must refuse it by
  // depth alone. GetRow reports success to keep a row failure from being taken for the refusal.
  struct Rgb24 final : gif::RowSource {
    int Width() const override { return 2; }
    int Height() const override { return 2; }
    int BitsPerPixel() const override { return 24; }
    bool GetRow(int, uint8_t*) override { return true; }
  } rgb;
  gif::MemoryOutput out;
  EXPECT_EQ(gif::WriteGif(out, rgb, pal, {}, nullptr), 0u);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_DEPTH);

  // An index beyond a 16-entry table cannot be written.
  gif::IndexedImage bad = MakeImage(4, 1, 4, 1);
  // Index 200 has no entry in the 16-entry table and also lies outside its literal codes 0 to 15.
  bad.pixels[2] = 200;
  gif::ImageRowSource badSrc(bad);
  EXPECT_EQ(gif::WriteGif(out, badSrc, giftest::DistinctPalette(4), {}, nullptr), 0u);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_DEPTH);

  // More than 256 palette entries cannot be stated in a file.
  std::vector<Rgb> big(300);
  // The three-bit size field reaches no further than 2 << 7 = 256 entries.
  EXPECT_EQ(gif::WriteGif(out, src, big, {}, nullptr), 0u);
}

// Checks where the writer clears its string table by following the code stream as a decoder would.
// The decoder runs one entry behind the writer: after the code with which the writer assigns 4095,
// the decoder's next free entry is 4095, having filled up to 4094.
TEST(GifCodec, ClearCodeFollowsTheCodeThatAssigns4095) {
  // Noise assigns a new code for almost every pixel.
  const auto img = MakeImage(200, 200, 8, 99);
  auto noisy = img;
  uint32_t s = 1;
  // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
  // periods, which would let the coder find long strings.
  for (auto& p : noisy.pixels) p = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
  const auto bytes = Encode(noisy, giftest::DistinctPalette(8));
  // Gather the data bytes after the minimum code size byte.
  size_t pos = 13 + 768 + 10;
  ASSERT_EQ(bytes[pos], 8);
  std::vector<uint8_t> data;
  // pos moves from one length byte to the next until the zero length, so codes that cross a
  // sub-block border become one unbroken run of bits.
  for (++pos; bytes[pos] != 0; pos += bytes[pos] + 1u)
    data.insert(data.end(), bytes.begin() + static_cast<ptrdiff_t>(pos) + 1,
                bytes.begin() + static_cast<ptrdiff_t>(pos) + 1 + bytes[pos]);
  // Follow the codes with the decoder's counting.
  uint64_t bit = 0;
  // At minimum code size 8, 256 is the clear code and 257 the end code, so new strings start at
  // 258 and codes start 9 bits wide.
  int size = 9, next = 258, clears = 0;
  bool first = true;
  auto read = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v |= ((data[bit / 8] >> (bit % 8)) & 1u) << i;
    return static_cast<int>(v);
  };
  while (bit + static_cast<uint64_t>(size) <= data.size() * 8) {
    const int code = read(size);
    if (code == 257) break;
    if (code == 256) {
      ++clears;
      // The first clear opens the stream with an empty table, so the full-table check applies from
      // the second one on.
      if (clears > 1) {
        EXPECT_EQ(next, 4095) << "a clear only once the table is full";
      }
      EXPECT_TRUE(clears == 1 || size == 12);
      size = 9, next = 258, first = true;
      continue;
    }
    // The first code after a clear has no string before it to extend and so adds no entry.
    if (!first && next < 4096) ++next;
    first = false;
    // The width grows once the next entry no longer fits: at next = 512, 512 > 511 makes it 10
    // bits. The test for 4096 keeps it from passing 12 bits.
    if (next > (1 << size) - 1 && next != 4096) ++size;
  }
  // One opening clear and at least two full tables. A table takes 3838 codes to fill, and the
  // noise has 40000 pixels.
  EXPECT_GE(clears, 3);
}

TEST(GifCodec, InterlacedRowOrders) {
  RowLog writeLog(5);
  gif::CountingOutput out;
  gif::GifWriteOptions opt;
  opt.interlace = true;
  ASSERT_GT(gif::WriteGif(out, writeLog, giftest::DistinctPalette(2), opt, nullptr), 0u);
  // The passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2. Five rows give 0, then 4,
  // then 2, then 1 and 3.
  EXPECT_EQ(writeLog.rows, (std::vector<int>{0, 4, 2, 1, 3}));

  RowLog readLog(3);
  const auto bytes = RawGif{}.Header(3, 3, 2).Table(giftest::DistinctPalette(2))
                         .Descriptor(3, 3, 0x40).Data(2, std::vector<uint8_t>(9, 1)).Raw({0x3B}).bytes;
  gif::MemoryInput in(bytes);
  gif::GifHeader h;
  ASSERT_TRUE(gif::ReadGifHeader(in, h));
  EXPECT_GT(gif::ReadGifImage(in, h, readLog, nullptr), 0);
  // With three rows the second pass, which starts at row 4, is empty and must be skipped without
  // delivering anything.
  EXPECT_EQ(readLog.rows, (std::vector<int>{0, 2, 1}));
}

TEST(GifCodec, ColourTableClassification) {
  const std::vector<uint8_t> px{0, 1, 1, 0};
  // The header states no global table and the descriptor's 0x80 announces a local one of two
  // entries, so the local table alone decides the class.
  auto read = [&](const std::vector<Rgb>& pal) {
    return Decode(RawGif{}.Header(4, 1, 0).Descriptor(4, 1, static_cast<uint8_t>(0x80 | 0)).Table(pal)
                      .Data(2, px).Raw({0x3B}).bytes);
  };
  // White first: black and white with the palette forced, rows inverted.
  Decoded d = read({{255, 255, 255}, {0, 0, 0}});
  EXPECT_EQ(d.header.imageType, 64);
  EXPECT_TRUE(d.header.inverted);
  EXPECT_EQ(d.header.palette, (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
  // Indices 0, 1, 1, 0 turn into bits 1, 0, 0, 1, which is 0x90 from the top bit down.
  EXPECT_EQ(d.image.pixels[0], 0x90);  // index 0 (white) became bit 1
  // Both black: black and white, not inverted.
  d = read({{0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(d.header.imageType, 64);
  EXPECT_FALSE(d.header.inverted);
  // The same indices without inversion are bits 0, 1, 1, 0, or 0x60.
  EXPECT_EQ(d.image.pixels[0], 0x60);
  // A real colour: 8 bits a pixel with its own two entries.
  d = read({{200, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(d.header.imageType, 4);
  EXPECT_EQ(d.image.bitsPerPixel, 8);
  EXPECT_EQ(d.image.pixels, px);
  EXPECT_EQ(d.header.palette[0], (Rgb{200, 0, 0}));

  std::vector<Rgb> ramp(16);
  // Equal red, green and blue at every entry make a grey ramp, which has its own type, 32,
  // although 16 other colours would be type 8.
  for (int i = 0; i < 16; ++i) ramp[static_cast<size_t>(i)] = Rgb{uint8_t(i), uint8_t(i), uint8_t(i)};
  d = Decode(RawGif{}.Header(4, 1, 4).Table(ramp).Descriptor(4, 1, 0).Data(4, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.imageType, 32);
  d = Decode(RawGif{}.Header(4, 1, 3).Table(giftest::DistinctPalette(3)).Descriptor(4, 1, 0)
                 .Data(3, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.imageType, 8);
  EXPECT_EQ(d.header.palette.size(), 8u);
  EXPECT_EQ(d.image.bitsPerPixel, 8);
}

TEST(GifCodec, LocalTableWinsAndATableIsRequired) {
  const std::vector<uint8_t> px{0, 1};
  auto d = Decode(RawGif{}.Header(2, 1, 1).Table({{1, 1, 1}, {2, 2, 2}}).Descriptor(2, 1, 0x80)
                      .Table({{7, 0, 0}, {0, 7, 0}}).Data(2, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.palette[0], (Rgb{7, 0, 0}));
  EXPECT_EQ(d.image.pixels, px);

  d = Decode(RawGif{}.Header(2, 1, 0).Descriptor(2, 1, 0).Data(2, px).Raw({0x3B}).bytes);
  // The missing table is found while reading the header, so no pixel is decoded.
  EXPECT_FALSE(d.headerOk);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_NOT_GIF);
  EXPECT_EQ(giftest::LastError().nPlace, 7);
}

TEST(GifCodec, ExtensionsBeforeTheImage) {
  const auto pal = giftest::DistinctPalette(2);
  const std::vector<uint8_t> px{0, 1, 2, 3};
  // Without its transparency bit a control extension names nothing.
  auto d = Decode(RawGif{}.Header(4, 1, 2).Table(pal).Raw({0x21, 0xF9, 4, 0, 0, 0, 3, 0})
                      .Descriptor(4, 1, 0).Data(2, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.transparent, -1);
  d = Decode(RawGif{}.Header(4, 1, 2).Table(pal).Raw({0x21, 0xF9, 4, 1, 0, 0, 3, 0})
                 .Descriptor(4, 1, 0).Data(2, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.transparent, 3);
  EXPECT_TRUE(d.header.hasTransparentColour);
  // The colour is looked up in the table in use, so the caller gets it along with the index.
  EXPECT_EQ(d.header.transparentColour, pal[3]);

  // A 1200-byte comment keeps the whole sub-blocks that stay below 1000 bytes.
  const std::vector<uint8_t> text(1200, 'x');
  // The common start of both streams. RawGif{g} copies it, so what the first stream appends does
  // not show up in the second.
  RawGif g;
  g.Header(4, 1, 2).Table(pal).Raw({0x21, 0xFE}).SubBlocks(text);
  d = Decode(RawGif{g}.Descriptor(4, 1, 0).Data(2, px).Raw({0x3B}).bytes);
  // The 1200 bytes split into 255 * 4 + 180. Three blocks make 765, and a fourth would make 1020,
  // beyond the limit.
  EXPECT_EQ(d.header.comment, std::string(765, 'x'));
  // A later extension empties it again.
  d = Decode(RawGif{g}.Raw({0x21, 0xF9, 4, 0, 0, 0, 0, 0}).Descriptor(4, 1, 0).Data(2, px).Raw({0x3B}).bytes);
  EXPECT_EQ(d.header.comment, "");
}

TEST(GifCodec, DecoderEdgeStreams) {
  const auto pal = giftest::DistinctPalette(2);
  // No clear code at the start; code 6 right after 1 is the string not yet
  // in the table (1, 1).
  auto d = Decode(WithData(4, 1, pal, PackCodes(2, {{1, 3}, {6, 3}, {1, 3}, {5, 3}})));
  EXPECT_GT(d.result, 0);
  // At code size 2 the clear code is 4, the end code 5 and the first string 6. Code 1 gives one
  // pixel, 6 gives two and the last 1 gives the fourth.
  EXPECT_EQ(d.image.pixels, (std::vector<uint8_t>{1, 1, 1, 1}));

  // Data that stops with a zero length before the last row: success, the
  // missing rows keep what they held.
  d = Decode(WithData(2, 3, pal, PackCodes(2, {{4, 3}, {3, 3}, {3, 3}})));
  EXPECT_GT(d.result, 0);
  // Only the first row is coded, as 3, 3. The two packed bytes end in seven zero bits, which can
  // add nothing but index 0.
  EXPECT_EQ(d.image.pixels, (std::vector<uint8_t>{3, 3, 0, 0, 0, 0}));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // The three numbers that the error record must hold. They tell apart failures that share a
    // code, such as the corrupt streams below with places 14, 16 and 17.
    int code, group, place;
  };
  auto afterEnd = PackCodes(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}});
  afterEnd.pop_back();  // the zero length byte becomes another sub-block
  afterEnd.insert(afterEnd.end(), {1, 0xFF, 0});
  auto truncated = WithData(2, 1, pal, PackCodes(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}}));
  // Removes the trailer, the zero length and the second data byte, so the block promises 2 bytes
  // and holds 1.
  truncated.resize(truncated.size() - 3);  // ends inside the data sub-block
  const std::vector<Case> cases{
      {"header, table and trailer only", RawGif{}.Header(2, 1, 1).Table(pal).Raw({0x3B}).bytes,
       GIFERR_READ, 2, 2},
      {"trailer before an image",
       RawGif{}.Header(2, 1, 2).Table(pal).Raw({0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).bytes,
       GIFERR_NO_IMAGE, 2, 4},
      {"not a GIF", std::vector<uint8_t>(20, 'x'), GIFERR_NOT_GIF, 2, 1},
      {"data after the end code", WithData(2, 1, pal, afterEnd), GIFERR_CORRUPT, 3, 16},
      {"new code right after a clear", WithData(2, 1, pal, PackCodes(2, {{4, 3}, {7, 3}})),
       GIFERR_CORRUPT, 3, 14},
      {"minimum code size 9", WithData(2, 1, pal, {9, 1, 0, 0}), GIFERR_CORRUPT, 3, 17},
      {"minimum code size 0", WithData(2, 1, pal, {0, 1, 0, 0}), GIFERR_CORRUPT, 3, 17},
      {"sub-block cut short", truncated, GIFERR_READ, 3, 13},
      {"zero width", RawGif{}.Header(0, 1, 2).Table(pal).Descriptor(0, 1, 0).Raw({2, 0, 0x3B}).bytes,
       GIFERR_NOT_GIF, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the record first makes sure that the numbers checked below come from this case and
    // not from the one before.
    giftest::ClearError();
    d = Decode(c.bytes);
    // Group 2 cases fail in the header and group 3 cases in the image data, so either stage may be
    // the one that refuses.
    EXPECT_FALSE(d.headerOk && d.result > 0);
    EXPECT_EQ(giftest::LastError().nCode, c.code);
    EXPECT_EQ(giftest::LastError().nGroup, c.group);
    EXPECT_EQ(giftest::LastError().nPlace, c.place);
  }
}

TEST(GifCodec, DamagedFilesNeverOverrun) {
  // Every truncation and a spread of byte changes of a valid file end in a
  // result or an error; the sanitizers catch any overrun.
  gif::GifWriteOptions opt;
  // Interlace, comment and transparency together put both extensions and all four row passes into
  // the file that gets damaged.
  opt.interlace = true;
  opt.comment = "hello";
  opt.transparent = 2;
  const auto good = Encode(MakeImage(40, 30, 8, 5), giftest::DistinctPalette(8), opt);
  // Cuts at 0, 7, 14 and so on, starting with an empty file. The results are ignored, since a cut
  // may still leave something readable.
  for (size_t n = 0; n < good.size(); n += 7) Decode(std::vector<uint8_t>(good.begin(), good.begin() + n));
  uint32_t s = 7;
  for (int i = 0; i < 400; ++i) {
    // Damage starts from the good file in each round, so at most three bytes differ. The fixed
    // seed makes a failing round repeatable.
    auto bad = good;
    for (int k = 0; k < 3; ++k) {
      s = s * 1103515245u + 12345u;
      bad[(s >> 8) % bad.size()] = static_cast<uint8_t>(s >> 24);
    }
    Decode(bad);
  }
}
