/*
 * These cases pin down how device-independent bitmaps are encoded, laid out, parsed and decoded,
 * both as packed blocks (header, masks or colour table, rows) and as .bmp files with a 14-byte
 * header in front. Inputs are built in two ways: synthetic pictures go through the encoder and
 * back, and byte arrays written by hand check the decoder against the format itself, so that a
 * mistake shared by both directions still shows. Garbled input has to be refused, in many cases
 * with an error text or a fault kind. The run-length cases go from file bytes through parsing and
 * expansion to plain rows, which the ordinary decoder then reads.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/ui/Dib.h"

using platform::ui::DecodePackedDib;
using platform::ui::DibEncodeOptions;
using platform::ui::DibInfo;
using platform::ui::DibPixels;
using platform::ui::EncodePackedDib;

namespace {

// Stores the value low byte first whatever the host's byte order, as the format wants. The four
// bytes must already exist: nothing here grows the vector, so callers size the buffer first.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A bare 40-byte header followed by `extra` zero bytes.
std::vector<uint8_t> Header(int w, int h, int bpp, uint32_t compression, uint32_t clrUsed,
                            size_t extra) {
  // Fields not set below stay zero, including the image size at offset 20, which the run-length
  // cases fill in themselves. A negative height passes through the unsigned cast as its two's
  // complement and so marks a top-down picture.
  std::vector<uint8_t> b(40 + extra, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<uint32_t>(w));
  Put32(b, 8, static_cast<uint32_t>(h));
  Put16(b, 12, 1);
  Put16(b, 14, static_cast<uint16_t>(bpp));
  Put32(b, 16, compression);
  Put32(b, 32, clrUsed);
  return b;
}

// A picture with at most `colours` distinct colours (opaque).
DibPixels Picture(int w, int h, int colours, bool alpha = false) {
  // With a colour limit, all channels depend on the index c alone, so equal indexes give equal
  // colours and a palette can hold them. With 0 there is no limit, and the row number also goes
  // into green.
  DibPixels p;
  p.width = w;
  p.height = h;
  p.hasAlpha = alpha;
  p.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = (size_t(y) * w + x) * 4;
      int c = colours ? (x * 7 + y * 13) % colours : x * 31 + y * 17;
      p.rgba[i] = static_cast<uint8_t>(c * 37);
      p.rgba[i + 1] = static_cast<uint8_t>(c * 11 + y);
      p.rgba[i + 2] = static_cast<uint8_t>(255 - c * 3);
      // Adding the row keeps some alpha non-zero even at width 1, where five rows give 0, 1, 2, 3
      // and 4. A 32-bit picture whose fourth bytes are all 0 would decode as opaque and lose its
      // alpha flag.
      p.rgba[i + 3] = alpha ? static_cast<uint8_t>(x * 40 + y) : 255;
      // Replaces the green set above, which varied with the row: without this, one index would
      // give a different colour in each row and the picture would exceed its limit.
      if (colours) p.rgba[i + 1] = static_cast<uint8_t>(c * 11);
    }
  return p;
}

// Colours that 5- or 6-bit channels hold exactly (decoded from 16-bit values).
DibPixels Picture16(int w, int h, bool is565) {
  // One trip through 16 bits drops the low bits the format cannot keep. What comes back survives a
  // second trip unchanged, so the round-trip test can compare pixels exactly instead of allowing a
  // tolerance.
  DibPixels p = Picture(w, h, 0);
  std::vector<uint8_t> dib;
  DibEncodeOptions o;
  o.bitCount = 16;
  o.bitfields565 = is565;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not compile
  // in a function that returns one.
  EXPECT_TRUE(EncodePackedDib(p, o, dib));
  DibPixels q;
  EXPECT_TRUE(DecodePackedDib(dib, q));
  return q;
}

}  // namespace

// Each row is one depth and row order. The colour limit stays within what the depth can index (2,
// 16 or 256), and 0 is used from 16 bits up, where no palette is needed. Only the last case
// carries alpha.
TEST(Dib, RoundTripsEveryDepthBothRowOrders) {
  struct Case {
    int bpp;
    bool topDown;
    bool is565;
    int colours;
    bool alpha;
  } cases[] = {
      {1, false, false, 2, false},  {1, true, false, 2, false},   {4, false, false, 16, false},
      {4, true, false, 11, false},  {8, false, false, 256, false}, {8, true, false, 40, false},
      {16, false, false, 0, false}, {16, true, true, 0, false},   {24, false, false, 0, false},
      {24, true, false, 0, false},  {32, false, false, 0, false}, {32, true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << " bits topDown=" << c.topDown);
    // Odd widths exercise the row padding and the partial bytes.
    for (int w : {1, 3, 9, 17}) {
      // Five rows are enough to tell the two row orders apart, since the rows of a picture differ.
      // At 1 bit, width 9 takes two bytes and width 17 three, both padded to a stride of 4; at 24
      // bits, width 3 takes 9 bytes padded to 12.
      DibPixels in = c.bpp == 16 ? Picture16(w, 5, c.is565) : Picture(w, 5, c.colours, c.alpha);
      DibEncodeOptions o;
      o.bitCount = c.bpp;
      o.topDown = c.topDown;
      o.bitfields565 = c.is565;
      std::vector<uint8_t> dib;
      std::string error;
      ASSERT_TRUE(EncodePackedDib(in, o, dib, &error)) << error;
      DibInfo info;
      ASSERT_TRUE(platform::ui::ParseDibHeader(dib, info, &error)) << error;
      EXPECT_EQ(info.topDown, c.topDown);
      EXPECT_EQ(info.stride % 4, 0u);
      EXPECT_EQ(info.totalSize, dib.size());
      // Only 565 needs masks written out. The other 16-bit layout and the 32-bit one with alpha
      // are both stored as BI_RGB.
      EXPECT_EQ(info.compression, c.is565 ? BI_BITFIELDS : BI_RGB);
      DibPixels out;
      ASSERT_TRUE(DecodePackedDib(dib, out, &error)) << error;
      EXPECT_EQ(out.width, w);
      EXPECT_EQ(out.height, 5);
      EXPECT_EQ(out.hasAlpha, c.alpha);
      EXPECT_EQ(out.rgba, in.rgba);
    }
  }
}

TEST(Dib, ReadsHandMadeRowsInWindowsOrder) {
  // 2x2, 24 bits, bottom-up: the first stored row is the bottom one.
  std::vector<uint8_t> b = Header(2, 2, 24, BI_RGB, 0, 16);
  // Pixels are stored blue, green, red. Two of them take 6 bytes, so two padding bytes bring each
  // row to 8; a decoder that ignored them would read the second row from the wrong place.
  const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
                            255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
  std::memcpy(b.data() + 40, rows, 16);
  DibPixels p;
  ASSERT_TRUE(DecodePackedDib(b, p));
  // Decoded pixels are red, green, blue, alpha with the top row first: blue and white, then red
  // and green.
  const uint8_t expect[16] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
  EXPECT_EQ(0, std::memcmp(p.rgba.data(), expect, 16));

  // 4 bits: the high nibble is the left pixel; 1 bit: the high bit is.
  std::vector<uint8_t> b4 = Header(3, 1, 4, BI_RGB, 3, 12 + 4);
  const uint8_t pal[12] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // black, red, green
  std::memcpy(b4.data() + 40, pal, 12);
  b4[52] = 0x12;
  b4[53] = 0x00;
  ASSERT_TRUE(DecodePackedDib(b4, p));
  EXPECT_EQ(p.rgba[0], 255);  // red
  EXPECT_EQ(p.rgba[5], 255);  // green
  EXPECT_EQ(p.rgba[8] + p.rgba[9] + p.rgba[10], 0);

  // The two palette entries end at 47 and the row starts at 48. Nine pixels need a second byte,
  // whose high bit is pixel 8, so 0x80 twice makes pixels 0 and 8 white and leaves those between
  // black.
  std::vector<uint8_t> b1 = Header(9, 1, 1, BI_RGB, 2, 8 + 4);
  b1[44] = b1[45] = b1[46] = 255;  // entry 1 white
  b1[48] = 0x80;
  b1[49] = 0x80;
  ASSERT_TRUE(DecodePackedDib(b1, p));
  EXPECT_EQ(p.rgba[0], 255);
  EXPECT_EQ(p.rgba[4], 0);
  EXPECT_EQ(p.rgba[8 * 4], 255);
}

TEST(Dib, ReadsBitFieldsAndAlpha) {
  // 565 with masks after a 40-byte header.
  std::vector<uint8_t> b = Header(2, 1, 16, BI_BITFIELDS, 0, 12 + 4);
  Put32(b, 40, 0xF800);
  Put32(b, 44, 0x07E0);
  Put32(b, 48, 0x001F);
  // The row follows the three masks, at 40 + 12 = 52. A full 5-bit red (31) and a full 6-bit green
  // (63) must both widen to 255, not to 248 or 252 as a bare shift would give.
  Put16(b, 52, 0xF800);
  Put16(b, 54, 0x07E0);
  DibPixels p;
  ASSERT_TRUE(DecodePackedDib(b, p));
  EXPECT_EQ(p.rgba[0], 255);
  EXPECT_EQ(p.rgba[1], 0);
  EXPECT_EQ(p.rgba[5], 255);

  // 32 bits BI_RGB with all fourth bytes 0: opaque.
  std::vector<uint8_t> b32 = Header(1, 1, 32, BI_RGB, 0, 4);
  b32[40] = 10;
  ASSERT_TRUE(DecodePackedDib(b32, p));
  EXPECT_FALSE(p.hasAlpha);
  EXPECT_EQ(p.rgba[3], 255);
  EXPECT_EQ(p.rgba[2], 10);
}

TEST(Dib, RefusesGarbledHeaders) {
  // 40 header bytes, 8 for two colours and 16 for four rows of four pixels make 64 bytes. It has
  // to decode first: otherwise the refusals below could come from a fault in the base picture.
  auto valid = Header(4, 4, 8, BI_RGB, 2, 8 + 16);
  DibPixels p;
  ASSERT_TRUE(DecodePackedDib(valid, p));
  // Every shorter prefix is refused.
  for (size_t n = 0; n < valid.size(); ++n)
    EXPECT_FALSE(DecodePackedDib(std::span(valid).first(n), p)) << n;

  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  // Each entry is a fresh copy of the valid picture with the named fields changed, so no earlier
  // edit can be the cause of a later refusal.
  auto edit = [&](const char* what, auto fn) {
    auto b = valid;
    fn(b);
    bad.push_back({what, b});
  };
  edit("header size", [](auto& b) { Put32(b, 0, 41); });
  edit("planes", [](auto& b) { Put16(b, 12, 2); });
  edit("zero width", [](auto& b) { Put32(b, 4, 0); });
  edit("negative width", [](auto& b) { Put32(b, 4, static_cast<uint32_t>(-4)); });
  edit("zero height", [](auto& b) { Put32(b, 8, 0); });
  // This is the smallest 32-bit integer, and its sign means top-down. Its magnitude cannot be held
  // in an int, so it has to be caught before it is negated.
  edit("min height", [](auto& b) { Put32(b, 8, 0x80000000u); });
  edit("depth", [](auto& b) { Put16(b, 14, 7); });
  edit("rle", [](auto& b) { Put32(b, 16, BI_RLE8); });
  edit("bitfields on 8 bits", [](auto& b) { Put32(b, 16, BI_BITFIELDS); });
  edit("palette too big", [](auto& b) { Put32(b, 32, 257); });
  // At 8 bits this asks for 10,000,000,000 bytes of rows, more than 32 bits can count. A size
  // worked out in 32 bits would wrap and might seem to fit.
  edit("huge picture", [](auto& b) {
    Put32(b, 4, 100000);
    Put32(b, 8, 100000);
  });
  edit("huge size", [](auto& b) { Put32(b, 4, 0x7FFFFFFF); });
  // A table of this many 4-byte entries would wrap to a small negative offset in 32-bit
  // arithmetic. The single pixel itself is complete, with 4 bytes for its padded row.
  bad.push_back({"huge palette on 24 bits", Header(1, 1, 24, BI_RGB, 0xFFFFFFFF, 4)});
  {
    auto b = Header(1, 1, 32, BI_BITFIELDS, 0, 16);
    Put32(b, 40, 0xFF0000);
    // The green mask covers bits 12 to 19 and red covers 16 to 23, so bits 16 to 19 would belong
    // to both.
    Put32(b, 44, 0x0FF000);  // overlaps red
    Put32(b, 48, 0xFF);
    bad.push_back({"overlapping masks", b});
    Put32(b, 44, 0x00F0F0);
    bad.push_back({"mask with a gap", b});
  }
  for (auto& [what, bytes] : bad) {
    std::string error;
    EXPECT_FALSE(DecodePackedDib(bytes, p, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

TEST(Dib, IndexPastThePaletteIsBlack) {
  // The table has one entry, at 40 to 43, and the row starts at 44. Index 9 fits in its byte but
  // points past the table: the picture is still accepted, and that pixel comes out black.
  auto b = Header(2, 1, 8, BI_RGB, 1, 4 + 4);
  b[40] = b[41] = b[42] = 200;
  b[44] = 0;
  b[45] = 9;
  DibPixels p;
  ASSERT_TRUE(DecodePackedDib(b, p));
  EXPECT_EQ(p.rgba[0], 200);
  EXPECT_EQ(p.rgba[4], 0);
}

TEST(Dib, EncodingRefusesWhatItCannotHold) {
  std::vector<uint8_t> out;
  std::string error;
  DibEncodeOptions o;
  o.bitCount = 4;
  // No palette is given, so the encoder has to collect the colours itself, and these 400 pixels
  // hold more than the 16 that 4 bits can index.
  EXPECT_FALSE(EncodePackedDib(Picture(20, 20, 0), o, out, &error));
  o.bitCount = 12;
  EXPECT_FALSE(EncodePackedDib(Picture(2, 2, 2), o, out, &error));
  DibPixels wrong = Picture(2, 2, 2);
  // Leaves 15 bytes where 2 x 2 x 4 = 16 are needed, so the pixel buffer no longer agrees with the
  // stated size.
  wrong.rgba.pop_back();
  o.bitCount = 24;
  EXPECT_FALSE(EncodePackedDib(wrong, o, out, &error));
  // A given palette maps to the nearest entry.
  o.bitCount = 1;
  o.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  DibPixels grey = Picture(2, 1, 0);
  // Neither grey is in the palette. 250 is nearest to white and 5 to black, so the colours read
  // back are the palette's and not the ones put in.
  grey.rgba = {250, 250, 250, 255, 5, 5, 5, 255};
  ASSERT_TRUE(EncodePackedDib(grey, o, out, &error)) << error;
  DibPixels back;
  ASSERT_TRUE(DecodePackedDib(out, back));
  EXPECT_EQ(back.rgba, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
}

TEST(Dib, FileHeaderRoundTripAndGaps) {
  DibEncodeOptions o;
  o.bitCount = 8;
  std::vector<uint8_t> dib, file, back;
  ASSERT_TRUE(EncodePackedDib(Picture(5, 3, 6), o, dib));
  ASSERT_TRUE(platform::ui::FileFromPackedDib(dib, file));
  ASSERT_EQ(file.size(), dib.size() + kBitmapFileHeaderSize);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  ASSERT_TRUE(platform::ui::PackedDibFromFile(file, back));
  EXPECT_EQ(back, dib);

  // Writers may leave a gap before the rows; bfOffBits finds them.
  DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(dib, info));
  // Rebuilds the file as header and colour table, six filler bytes, then the rows. The offset
  // stored at byte 10 has to grow by the same six. The packed result must equal the original,
  // which shows that the gap is dropped and not carried along.
  std::vector<uint8_t> gapped(file.begin(), file.begin() + 14 + info.bitsOffset);
  gapped.insert(gapped.end(), 6, 0xEE);
  gapped.insert(gapped.end(), dib.begin() + info.bitsOffset, dib.end());
  Put32(gapped, 10, static_cast<uint32_t>(14 + info.bitsOffset + 6));
  ASSERT_TRUE(platform::ui::PackedDibFromFile(gapped, back));
  EXPECT_EQ(back, dib);

  auto bad = file;
  // The rows cannot start before 14 + 40 = 54, where the two headers end.
  Put32(bad, 10, 20);  // rows inside the header
  EXPECT_FALSE(platform::ui::PackedDibFromFile(bad, back));
  bad = file;
  bad.pop_back();
  EXPECT_FALSE(platform::ui::PackedDibFromFile(bad, back));
  bad = file;
  bad[0] = 'X';
  EXPECT_FALSE(platform::ui::PackedDibFromFile(bad, back));
  EXPECT_FALSE(platform::ui::PackedDibFromFile(std::span(file).first(10), back));
}

TEST(Dib, LongHeadersCarryTheirMasksInside) {
  // V3 (56) and V5 (124) headers: the masks, alpha included, sit at 40..55
  // inside the header, and the rows follow the header.
  for (uint32_t size : {56u, 108u, 124u}) {
    SCOPED_TRACE(size);
    // Size - 40 is the rest of the longer header and 4 is the one pixel, so 56 gives 60 bytes in
    // all. A reader that also expected masks after the header would look for the row 12 bytes too
    // late and run out of data.
    std::vector<uint8_t> b = Header(1, 1, 32, BI_BITFIELDS, 0, size - 40 + 4);
    Put32(b, 0, size);
    Put32(b, 40, 0x000000FF);  // red in the low byte
    Put32(b, 44, 0x0000FF00);
    Put32(b, 48, 0x00FF0000);
    Put32(b, 52, 0xFF000000);
    // Stored low byte first as 10 20 30 80. With red in the low byte this already is the decoded
    // order, the reverse of the usual blue-first layout, so the masks must really have been used.
    Put32(b, size, 0x80302010);
    DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(b, info));
    EXPECT_EQ(info.bitsOffset, size);
    DibPixels p;
    ASSERT_TRUE(DecodePackedDib(b, p));
    EXPECT_TRUE(p.hasAlpha);
    EXPECT_EQ(p.rgba, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x80}));
  }
}

TEST(Dib, LengthFromTheHeaderAloneReadsNoFurther) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    // 40 is enough when only a colour table follows, since its size comes from the header's own
    // fields. With masks after the header it is 52 (40 + 12), and a V5 header is taken at its full
    // 124.
    size_t headerBytes;  // what the length may read
  };
  std::vector<Case> cases;
  DibEncodeOptions o;
  o.bitCount = 8;
  std::vector<uint8_t> dib;
  ASSERT_TRUE(EncodePackedDib(Picture(5, 3, 6), o, dib));
  cases.push_back({"8 bits with a palette", dib, 40});
  o.bitCount = 16;
  o.bitfields565 = true;
  ASSERT_TRUE(EncodePackedDib(Picture(3, 2, 0), o, dib));
  cases.push_back({"565 masks after the header", dib, 52});
  // 84 bytes complete the 124-byte header and 16 hold two rows of 8. The height of -2 must count
  // as two rows, for a length of 140.
  std::vector<uint8_t> v5 = Header(2, -2, 24, BI_RGB, 0, 84 + 16);
  Put32(v5, 0, 124);
  cases.push_back({"V5 header, top-down", v5, 124});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(c.dib, info));
    // A copy of only the header: anything read past it fails under ASan.
    std::vector<uint8_t> head(c.dib.begin(), c.dib.begin() + c.headerBytes);
    size_t length = 0;
    // The call gets a bare pointer and no size, so the caller must guarantee that the whole header
    // is there.
    ASSERT_TRUE(platform::ui::PackedDibLength(head.data(), length));
    EXPECT_EQ(length, info.totalSize);
    EXPECT_EQ(length, c.dib.size());
  }
  // The header's own checks still apply.
  size_t length = 1;
  std::string error;
  auto bad = Header(4, 4, 7, BI_RGB, 0, 0);
  EXPECT_FALSE(platform::ui::PackedDibLength(bad.data(), length, &error));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(error.empty());
  std::vector<uint8_t> core(12, 0);  // a 12-byte core header is not read on
  Put32(core, 0, 12);
  EXPECT_FALSE(platform::ui::PackedDibLength(core.data(), length));
  EXPECT_FALSE(platform::ui::PackedDibLength(nullptr, length));
}

TEST(Dib, LaidOutHeaderReadsBackAndRowsAddressFromTheTop) {
  DibEncodeOptions o;
  o.bitCount = 4;
  DibInfo info;
  // Three 4-bit pixels take 2 bytes, padded to a stride of 4. The argument after the options is
  // the number of colours to reserve room for.
  ASSERT_TRUE(platform::ui::LayOutPackedDib(3, 2, o, 3, info));
  // The non-zero fill makes the later check of the last byte mean something: the zero found there
  // was put there by the header write.
  std::vector<uint8_t> dib(info.totalSize, 0xCC);
  const std::vector<RGBQUAD> palette = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  ASSERT_TRUE(platform::ui::WritePackedDibHeader(info, palette, dib));
  DibInfo back;
  ASSERT_TRUE(platform::ui::ParseDibHeader(dib, back));
  EXPECT_EQ(back.totalSize, info.totalSize);
  EXPECT_EQ(back.bitsOffset, info.bitsOffset);
  EXPECT_EQ(back.stride, 4u);
  auto readPalette = platform::ui::DibPalette(dib, back);
  ASSERT_EQ(readPalette.size(), 3u);
  EXPECT_EQ(readPalette[2].rgbRed, 9);
  // Rows start zeroed; the top row of a bottom-up DIB is stored last.
  EXPECT_EQ(dib.back(), 0);
  // Row 0 is the top row in either storage order. In this bottom-up picture of two rows it lies
  // one stride past the start of the pixel data. 0x21 puts entry 2 in the left pixel and entry 1
  // in the next.
  platform::ui::DibRow(std::span(dib), info, 0)[0] = 0x21;
  EXPECT_EQ(dib[info.bitsOffset + info.stride], 0x21);
  const auto top = platform::ui::DibRow(std::span<const uint8_t>(dib), back, 0);
  EXPECT_EQ(platform::ui::DibPaletteIndex(top, 4, 0), 2u);
  EXPECT_EQ(platform::ui::DibPaletteIndex(top, 4, 1), 1u);
  DibPixels p;
  ASSERT_TRUE(DecodePackedDib(dib, p));
  EXPECT_EQ(p.rgba[0], 9);  // entry 2, red

  // What a layout or a header write refuses.
  EXPECT_FALSE(platform::ui::LayOutPackedDib(3, 2, o, 17, info));
  o.bitCount = 24;
  EXPECT_FALSE(platform::ui::LayOutPackedDib(3, 2, o, 1, info));
  EXPECT_FALSE(platform::ui::LayOutPackedDib(0, 2, o, 0, info));
  // 32768 pixels of 3 bytes times 16384 rows is 1,610,612,736 bytes. That still fits a signed
  // 32-bit integer, so the refusal comes from a lower limit than overflow.
  EXPECT_FALSE(platform::ui::LayOutPackedDib(1 << 15, 1 << 14, o, 0, info));
  // Lays out a valid picture again, because the checks below need one: first a buffer one byte
  // short, then three colours for a layout that reserved none.
  ASSERT_TRUE(platform::ui::LayOutPackedDib(3, 2, o, 0, info));
  std::vector<uint8_t> shortDib(info.totalSize - 1);
  EXPECT_FALSE(platform::ui::WritePackedDibHeader(info, {}, shortDib));
  shortDib.resize(info.totalSize);
  EXPECT_FALSE(platform::ui::WritePackedDibHeader(info, palette, shortDib));
}

// ---------------------------------------------------------------------------
// Run-length .bmp files

namespace {

// A file that cannot be opened gives an empty vector and no error, so a caller has to check for
// that.
std::vector<uint8_t> ReadData(const char* name) {
  std::ifstream in(std::string(DIB_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A .bmp file of `bits` per pixel with a grey table of `colours` entries and
// the given pixel data.
std::vector<uint8_t> BmpFile(int w, int h, int bits, uint32_t compression,
                             const std::vector<uint8_t>& data, uint32_t colours = 16) {
  std::vector<uint8_t> b = Header(w, h, bits, compression, colours, colours * 4);
  // Runs vary in length, so the size of the pixel data cannot be worked out from width and height
  // and has to be stated here.
  Put32(b, 20, static_cast<uint32_t>(data.size()));
  for (uint32_t i = 0; i < colours; ++i)
    for (int c = 0; c < 3; ++c) b[40 + i * 4 + c] = static_cast<uint8_t>(i * 16);
  b.insert(b.end(), data.begin(), data.end());
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(14 + b.size()));
  // Pixel data starts after both headers and the table: 14 + 40 + 64 = 118 with 16 colours.
  Put32(file, 10, 14 + 40 + colours * 4);
  file.insert(file.end(), b.begin(), b.end());
  return file;
}

}  // namespace

TEST(DibRle, FilesOfAnotherWriterReadLikeTheirPlainCopy) {
  // ImageMagick's RLE8 file (runs that cover the row padding, end of line,
  // end of picture) and the same picture written uncompressed.
  const auto rle = ReadData("rle8-imagemagick.bmp");
  const auto plain = ReadData("plain8-imagemagick.bmp");
  ASSERT_FALSE(rle.empty());
  platform::ui::BmpFileInfo file;
  ASSERT_TRUE(platform::ui::ParseBmpFile(rle, rle.size(), file));
  EXPECT_EQ(file.dib.compression, BI_RLE8);
  std::vector<uint8_t> fromRle, fromPlain;
  ASSERT_TRUE(platform::ui::PackedDibFromFile(rle, fromRle));
  ASSERT_TRUE(platform::ui::PackedDibFromFile(plain, fromPlain));
  DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(fromRle, info));
  // Packing the file expands the runs, so the result is marked as plain rows. Decoded pixels are
  // compared below, not packed bytes, so differences in tables or padding would not matter.
  EXPECT_EQ(info.compression, BI_RGB);
  DibPixels a, b;
  ASSERT_TRUE(DecodePackedDib(fromRle, a));
  ASSERT_TRUE(DecodePackedDib(fromPlain, b));
  EXPECT_EQ(a.width, 13);
  EXPECT_EQ(a.rgba, b.rgba);
}

TEST(DibRle, EveryKindOfRecordAndTheEdgesOfThePicture) {
  struct Case {
    const char* what;
    int width, height, bits;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> rows;  // expanded, bottom row first; empty: refused
  };
  // In the first case {2, 1} writes 1 1, and {0, 3, 2, 3, 4, 0} copies three bytes and skips one
  // that keeps the stream even. {0, 0} ends the line, and {0, 2, 2, 1} moves two right and one up.
  // {7, 5} then has room for only three of its seven pixels, and {0, 1} ends the picture. For 4
  // bits, {5, 0x12} alternates the nibbles: 1 2 1 2 1.
  const Case cases[] = {
      {"rle8: encoded, absolute with padding, delta, run past the row", 5, 3, 8,
       {2, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 7, 5, 0, 1},
       {1, 1, 2, 3, 4, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 5, 5, 5, 0, 0, 0}},
      {"rle4: alternating run, odd absolute run, early end of picture", 5, 3, 4,
       {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x67, 0, 0, 0, 1},
       {0x12, 0x12, 0x10, 0, /**/ 0x34, 0x56, 0x70, 0, /**/ 0, 0, 0, 0}},
      {"rle4: absolute run past the row's end", 3, 1, 4, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1},
       {0x12, 0x30, 0, 0}},
      {"delta and end of line past the last row", 2, 1, 8, {0, 2, 0, 200, 9, 9, 0, 0, 3, 3, 0, 1},
       {0, 0, 0, 0}},
      {"last row filled, no end mark", 2, 1, 8, {2, 7}, {7, 7, 0, 0}},
      {"absolute run cut short", 4, 1, 8, {0, 5, 1, 2, 3, 4}, {}},
      {"absolute run without its padding", 4, 1, 8, {0, 3, 1, 2, 3}, {}},
      {"delta cut short", 4, 2, 8, {0, 2, 1}, {}},
      {"stops before the last row", 2, 3, 8, {2, 1, 0, 0}, {}},
      {"escape cut short", 2, 1, 8, {0}, {}},
  };
  for (const Case& c : cases) {
    const auto file = BmpFile(c.width, c.height, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4, c.stream);
    platform::ui::BmpFileInfo parsed;
    ASSERT_TRUE(platform::ui::ParseBmpFile(file, file.size(), parsed)) << c.what;
    // Filled with 0xEE so that leftovers show: skipped pixels and row padding must come out as 0,
    // which the expansion has to write itself.
    std::vector<uint8_t> rows(parsed.dib.stride * size_t(c.height), 0xEE);
    // The offset is applied to the whole file here, so in a parsed file it counts from the file's
    // first byte, not from the bitmap header as in a packed picture.
    const auto stream = std::span(file).subspan(parsed.dib.bitsOffset, parsed.dataSize);
    std::string error;
    const bool ok = platform::ui::ExpandDibRle(stream, parsed.dib, rows, &error);
    if (c.rows.empty()) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
      std::vector<uint8_t> packed;
      EXPECT_FALSE(platform::ui::PackedDibFromFile(file, packed)) << c.what;
    } else {
      ASSERT_TRUE(ok) << c.what << ": " << error;
      EXPECT_EQ(rows, c.rows) << c.what;
    }
  }
}

TEST(DibRle, HeadersThatCannotHoldRuns) {
  const std::vector<uint8_t> stream = {0, 1};
  platform::ui::BmpFileInfo parsed;
  // Starts at the value not expected, so that kDamaged can only come from the call.
  platform::ui::DibFault fault = platform::ui::DibFault::kUnsupported;
  // Run-length 8 requires 8 bits per pixel and this header says 4. The length is passed apart from
  // the bytes: 200 is more than the 120 built here.
  EXPECT_FALSE(platform::ui::ParseBmpFile(BmpFile(4, 2, 4, BI_RLE8, stream), 200, parsed, nullptr, &fault));
  EXPECT_EQ(fault, platform::ui::DibFault::kDamaged);
  EXPECT_FALSE(platform::ui::ParseBmpFile(BmpFile(4, 2, 8, BI_RLE4, stream), 200, parsed));
  const auto topDown = BmpFile(4, -2, 8, BI_RLE8, stream);
  EXPECT_FALSE(platform::ui::ParseBmpFile(topDown, topDown.size(), parsed));
  const auto empty = BmpFile(4, 2, 8, BI_RLE8, {});
  EXPECT_FALSE(platform::ui::ParseBmpFile(empty, empty.size(), parsed));
  // A huge picture in a few bytes is refused before anything is allocated.
  const auto huge = BmpFile(65535, 65535, 8, BI_RLE8, stream);
  EXPECT_FALSE(platform::ui::ParseBmpFile(huge, huge.size(), parsed));
  // Packed DIBs keep plain rows: a run-length one is not damage but not read.
  auto packed = Header(4, 2, 8, BI_RLE8, 0, 1024 + 2);
  Put32(packed, 20, 2);
  DibInfo info;
  EXPECT_FALSE(platform::ui::ParseDibHeader(packed, info, nullptr, &fault));
  EXPECT_EQ(fault, platform::ui::DibFault::kUnsupported);
  size_t length = 0;
  EXPECT_FALSE(platform::ui::PackedDibLength(packed.data(), length, nullptr, &fault));
  EXPECT_EQ(fault, platform::ui::DibFault::kUnsupported);
  Put32(packed, 16, 4);  // JPEG rows
  EXPECT_FALSE(platform::ui::ParseDibHeader(packed, info, nullptr, &fault));
  EXPECT_EQ(fault, platform::ui::DibFault::kUnsupported);
  Put32(packed, 16, BI_RGB);
  Put16(packed, 12, 3);  // planes
  EXPECT_FALSE(platform::ui::ParseDibHeader(packed, info, nullptr, &fault));
  EXPECT_EQ(fault, platform::ui::DibFault::kDamaged);
}

TEST(DibRle, FilesOfOtherLayoutsBecomePackedDibsOfWindowsLayout) {
  // OS/2 core header: 12 bytes, colour entries of three bytes; 2 x 1, 8 bits.
  std::vector<uint8_t> core(14 + 12, 0);
  core[0] = 'B';
  core[1] = 'M';
  Put32(core, 14, 12);
  // This older header keeps width, height, planes and depth in 16 bits each, at 18, 20, 22 and 24
  // of the file.
  Put16(core, 18, 2);
  Put16(core, 20, 1);
  Put16(core, 22, 1);
  Put16(core, 24, 8);
  for (int i = 0; i < 256; ++i) core.insert(core.end(), {uint8_t(i), 0, uint8_t(255 - i)});  // BGR
  // Has to come after the table and before the pixels are added: at this moment the vector's size,
  // 26 + 768 = 794, is exactly where the rows start.
  Put32(core, 10, static_cast<uint32_t>(core.size()));
  // Entry i is blue i, green 0, red 255 - i, so index 3 decodes to 252, 0, 3 and index 200 to 55,
  // 0, 200. Two zeros pad the row to four bytes.
  core.insert(core.end(), {3, 200, 0, 0});
  // 32 bits with alpha bit fields after a 40-byte header (four masks).
  auto alpha = Header(1, 1, 32, BI_ALPHABITFIELDS, 0, 16);
  Put32(alpha, 40, 0x00FF0000);
  Put32(alpha, 44, 0x0000FF00);
  Put32(alpha, 48, 0x000000FF);
  Put32(alpha, 52, 0xFF000000);
  alpha.insert(alpha.end(), {0x30, 0x20, 0x10, 0x80});
  std::vector<uint8_t> alphaFile(14, 0);
  alphaFile[0] = 'B';
  alphaFile[1] = 'M';
  Put32(alphaFile, 10, 14 + 56);
  alphaFile.insert(alphaFile.end(), alpha.begin(), alpha.end());
  // A table that says 16 colours where the rows start after two.
  auto shortTable = BmpFile(2, 1, 4, BI_RGB, {0x10, 0, 0, 0}, 16);
  Put32(shortTable, 10, 14 + 40 + 8);
  // Cuts table entries 2 to 15 and keeps the last four bytes, which are the row. The header still
  // claims 16 colours, so a reader that trusted it would take the row for part of the table.
  shortTable.erase(shortTable.begin() + 14 + 40 + 8, shortTable.end() - 4);

  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"core header", core, {252, 0, 3, 255, 55, 0, 200, 255}},
      {"alpha bit fields", alphaFile, {0x10, 0x20, 0x30, 0x80}},
      {"short colour table", shortTable, {16, 16, 16, 255, 0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(platform::ui::PackedDibFromFile(c.file, packed, &error)) << c.what << ": " << error;
    DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(packed, info, &error)) << c.what << ": " << error;
    // The converted block has to describe itself fully, for instance with the three-byte colour
    // entries of the old header widened to the four bytes of the packed layout.
    EXPECT_EQ(info.totalSize, packed.size()) << c.what;
    DibPixels p;
    ASSERT_TRUE(DecodePackedDib(packed, p)) << c.what;
    EXPECT_EQ(p.rgba, c.rgba) << c.what;
  }
}

TEST(Dib, CopyPackedDibTakesTheStatedLengthOrNothing) {
  DibEncodeOptions o;
  o.bitCount = 24;
  DibInfo info;
  ASSERT_TRUE(platform::ui::LayOutPackedDib(3, 2, o, 0, info));
  // The picture takes 40 + 2 x 12 = 64 bytes, leaving 16 spare. The copy gets only a pointer, so
  // it must find the 64 in the header.
  std::vector<uint8_t> dib(info.totalSize + 16, 0x5A);  // bytes past the picture are not copied
  ASSERT_TRUE(platform::ui::WritePackedDibHeader(info, {}, dib));
  std::vector<uint8_t> copy;
  ASSERT_TRUE(platform::ui::CopyPackedDib(dib.data(), copy));
  EXPECT_EQ(copy, std::vector<uint8_t>(dib.begin(), dib.begin() + info.totalSize));

  const std::vector<uint8_t> kept = {1, 2, 3};
  // A refused copy must leave the target as it was, unlike the length call, which sets its result
  // to 0 when it refuses a header.
  copy = kept;
  auto bad = Header(4, 4, 7, BI_RGB, 0, 0);
  EXPECT_FALSE(platform::ui::CopyPackedDib(bad.data(), copy));
  EXPECT_FALSE(platform::ui::CopyPackedDib(nullptr, copy));
  EXPECT_EQ(copy, kept);
}
