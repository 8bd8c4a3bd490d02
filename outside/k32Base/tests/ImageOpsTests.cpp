/*
 * Exercises the image operations on small pictures whose results can be worked out by hand:
 * resampling, merging through a mask, byte mapping and filling, palette handles, and buffers made
 * from a packed DIB. Most tests fill a buffer with buf32MergeMem, run one operation and read the
 * result back through Block as plain bytes. Buffers held in a Buf free themselves, while those
 * returned through an out pointer are freed by the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32common/PackedDib.h"
#include "platform/LastError.h"

namespace {

// Owns one buffer and frees it at the end of the scope, also when a failed ASSERT leaves the test
// early. The constructor uses EXPECT because ASSERT cannot return from a constructor.
struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hgt) { EXPECT_TRUE(buf32Alloc(&h, bits, w, hgt, 0, nullptr)); }
  ~Buf() {
    if (h) buf32Free(h);
  }
};

// Copies the whole buffer out, top row first. Rows follow each other at bytesPerLine, so in a
// 3-pixel 24-bit buffer the second row starts at byte 9.
std::vector<BYTE> Block(HBUF32 h) {
  int w = 0, hh = 0, bpp = 0;
  BUFINFO info;
  buf32GetInfo(h, &info);
  buf32GetWHU(h, &w, &hh, &bpp);
  std::vector<BYTE> v(info.bytesPerLine * size_t(hh));
  buf32GetMem(h, 0, 0, w, hh, v.data());
  return v;
}

TEST(K32Resample, ReductionAveragesTheCoveredArea) {
  // A 6x3 24-bit picture of 2x1 stripes: black/white columns, reduced to 3x1,
  // must give an even grey everywhere (an interpolating filter would alias).
  Buf src(24, 6, 3);
  std::vector<BYTE> px(6 * 3 * 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) px[(y * 6 + x) * 3 + c] = (x % 2) ? 255 : 0;
  ASSERT_TRUE(buf32MergeMem(src.h, 0, 0, px.data(), 6, 3));
  // Sizes are width, then height. Each target pixel covers one black and one white column, so the
  // mean is 127.5, which rounds to 128.
  const int size[2] = {3, 1};
  HBUF32 out = nullptr;
  ASSERT_TRUE(k32BufferResample(size, src.h, &out, nullptr));
  const auto got = Block(out);
  ASSERT_EQ(got.size(), 9u);
  for (BYTE b : got) EXPECT_EQ(b, 128);
  // Reduction by a fraction (6 -> 4): the total brightness is kept.
  const int size2[2] = {4, 3};
  // Each target pixel now covers one and a half source columns. Plain area weights would give 85,
  // 85, 170, 170, whose mean is still 127.5; the tolerance leaves room for rounding.
  HBUF32 out2 = nullptr;
  ASSERT_TRUE(k32BufferResampleEx(size2, src.h, &out2, nullptr, nullptr, K32_RESAMPLE_BILINEAR));
  const auto got2 = Block(out2);
  double sum = 0;
  for (BYTE b : got2) sum += b;
  EXPECT_NEAR(sum / got2.size(), 127.5, 1.0);
  buf32Free(out);
  buf32Free(out2);
}

TEST(K32Resample, EveryDepthKeepsItsDepthAndFlatColour) {
  const DWORD colour = 0x40C07020;  // as 16 bits: 5-5-5 with the top bit clear
  for (int bits : {1, 8, 16, 24, 32, 48, 64}) {
    for (int method : {1, 2, 4}) {
      HBUF32 src = nullptr;
      ASSERT_TRUE(buf32Alloc(&src, bits, 13, 7, BUF32_KIND_STRIPS, nullptr));
      ASSERT_TRUE(buf32FillOneColor(src, &colour));
      // From 13 x 7, the first size shrinks the picture and the second enlarges it, so each method
      // is tried in both directions.
      for (const auto& sz : {std::pair{5, 3}, std::pair{30, 20}}) {
        const int size[2] = {sz.first, sz.second};
        HBUF32 out = nullptr;
        ASSERT_TRUE(k32BufferResampleEx(size, src, &out, nullptr, nullptr, method)) << bits;
        BUFINFO info;
        ASSERT_TRUE(buf32GetInfo(out, &info));
        EXPECT_EQ(info.bitsPerPixel, DWORD(bits));
        EXPECT_EQ(info.width, size[0]);
        EXPECT_EQ(info.kind, BUF32_KIND_STRIPS);
        // A flat picture stays flat and the same colour.
        std::vector<BYTE> a(8), b(8);
        // One source pixel is enough as reference because the picture is flat; 8 bytes hold a
        // pixel of the largest depth, 64 bits.
        ASSERT_TRUE(buf32GetMem(src, 0, 0, 1, 1, a.data()));
        for (int y = 0; y < size[1]; ++y)
          for (int x = 0; x < size[0]; ++x) {
            ASSERT_TRUE(buf32GetMem(out, x, y, 1, 1, b.data()));
            // A single 1-bit pixel sits in the top bit and the other seven bits are not compared.
            // The branch is needed because bits / 8 is 0 here, and a memcmp of no bytes would pass
            // whatever came back.
            if (bits == 1) {
              EXPECT_EQ(b[0] & 0x80, a[0] & 0x80);
            } else {
              EXPECT_EQ(0, std::memcmp(a.data(), b.data(), bits / 8))
                  << bits << " method " << method << " at " << x << "," << y;
            }
          }
        buf32Free(out);
      }
      buf32Free(src);
    }
  }
}

TEST(K32Resample, FillsACallersBufferOfTheRightSizeOnly) {
  Buf src(8, 10, 10);
  Buf into(8, 5, 5);
  Buf wrong(8, 6, 5);
  const int size[2] = {5, 5};
  // The out pointer is also an input: a live buffer of the requested size is filled and its handle
  // stays in place.
  HBUF32 out = into.h;
  ASSERT_TRUE(k32BufferResample(size, src.h, &out, nullptr));
  EXPECT_EQ(out, into.h);
  // This one is 6 wide instead of 5. The call must fail without replacing the caller's handle.
  out = wrong.h;
  EXPECT_FALSE(k32BufferResample(size, src.h, &out, nullptr));
  EXPECT_EQ(out, wrong.h);
  // A stale handle in *out is not used: a new buffer comes back.
  HBUF32 stale = nullptr;
  ASSERT_TRUE(buf32Alloc(&stale, 8, 5, 5, 0, nullptr));
  buf32Free(stale);
  out = stale;
  ASSERT_TRUE(k32BufferResample(size, src.h, &out, nullptr));
  EXPECT_NE(out, stale);
  // Freeing succeeds only for a live handle, so this also shows that the new buffer is real.
  EXPECT_TRUE(buf32Free(out));
  const int bad[2] = {0, 5};
  out = nullptr;
  EXPECT_FALSE(k32BufferResample(bad, src.h, &out, nullptr));
  EXPECT_FALSE(k32BufferResample(size, reinterpret_cast<HBUF32>(0x1), &out, nullptr));
}

TEST(K32Resample, PalettedPixelsMapBackToTheirPalette) {
  const COLORREF colours[3] = {RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 0, 250)};
  HPALETTE pal = pal32Create(colours, 3);
  ASSERT_TRUE(pal);
  Buf src(8, 4, 4);
  std::vector<BYTE> idx(16, 1);  // all red
  ASSERT_TRUE(buf32MergeMem(src.h, 0, 0, idx.data(), 4, 4));
  const int size[2] = {2, 2};
  HBUF32 out = nullptr;
  ASSERT_TRUE(k32BufferResampleEx(size, src.h, &out, nullptr, pal, 2));
  // The source is index 1 throughout, which stands for (250, 0, 0); averaging leaves that colour
  // unchanged, so the result must be index 1 again.
  for (BYTE b : Block(out)) EXPECT_EQ(b, 1);
  buf32Free(out);
  EXPECT_TRUE(pal32Delete(pal));
}

TEST(K32Merge, MaskPicksImageOrBackgroundAndBlendsBetween) {
  const BYTE bg[9] = {0, 0, 0, 10, 10, 10, 200, 100, 0};
  const BYTE img[9] = {255, 255, 255, 250, 250, 250, 0, 100, 200};
  // One mask byte per pixel, not per channel: 255 takes the image, 0 the background.
  const BYTE mask[3] = {255, 0, 128};
  BYTE out[9];
  ASSERT_TRUE(i32Merge(out, bg, mask, img, 3, 3, 1, 0));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[3], 10);
  // Mask 128 gives the image 128/255 of the weight: 200 * 127/255 is 99.6 for this channel and 200
  // * 128/255 is 100.4 for the last one, and both round to 100.
  EXPECT_EQ(out[6], 100);
  EXPECT_EQ(out[8], 100);
  // In place over the background, and 16-bit channels.
  BYTE inplace[9];
  std::memcpy(inplace, bg, 9);
  ASSERT_TRUE(i32Merge(inplace, inplace, mask, img, 3, 3, 1, 0));
  EXPECT_EQ(0, std::memcmp(inplace, out, 9));
  // Six bytes a pixel means three 16-bit channels. The mask stays 8 bits wide, and its 255 must
  // still reach the full 65535.
  const uint16_t b16[3] = {0, 0, 0}, i16[3] = {65535, 65535, 65535};
  uint16_t o16[3];
  const BYTE full = 255;
  ASSERT_TRUE(i32Merge(reinterpret_cast<BYTE*>(o16), reinterpret_cast<const BYTE*>(b16), &full,
                       reinterpret_cast<const BYTE*>(i16), 6, 1, 1, 0));
  EXPECT_EQ(o16[1], 65535);
  // This function insists on a mask, whereas i32MergeBufToBuf below takes null to mean no mask.
  EXPECT_FALSE(i32Merge(out, bg, nullptr, img, 3, 3, 1, 0));
}

TEST(K32Merge, Mem32MapFillAndVmData) {
  BYTE table[256];
  // An inverting table, so 0 becomes 255 and 255 becomes 0.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
  const BYTE src[6] = {0, 1, 2, 253, 254, 255};
  BYTE dst[6];
  ASSERT_TRUE(mem32Map(dst, src, table, 3, 2));
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(dst[5], 0);
  EXPECT_FALSE(mem32Map(dst, src, nullptr, 3, 2));
  const BYTE colour[3] = {1, 2, 3};
  ASSERT_TRUE(mem32Fill(dst, colour, 3, 2));
  EXPECT_EQ(0, std::memcmp(dst + 3, colour, 3));
  std::vector<BYTE> block(1056, 0);
  EXPECT_TRUE(buf32VMData(1, -1, -1, block.data(), 0, 0));
  EXPECT_FALSE(buf32VMData(7, -1, -1, block.data(), 0, 0));
}

TEST(K32Palette, TableRefusesUnknownHandles) {
  const COLORREF c[2] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  HPALETTE p = pal32Create(c, 2);
  ASSERT_TRUE(p);
  HPALETTE d = disp32PalDuplicate(p);
  ASSERT_TRUE(d);
  EXPECT_NE(d, p);
  COLORREF got[4] = {};
  // With a count of 0 and no array the call returns the number of entries.
  EXPECT_EQ(pal32GetEntries(d, 0, 0, nullptr), 2);
  // Four entries are asked for from index 1, but only one is left, so one is copied.
  EXPECT_EQ(pal32GetEntries(d, 1, 4, got), 1);
  EXPECT_EQ(got[0], RGB(4, 5, 6));
  EXPECT_TRUE(pal32Delete(p));
  EXPECT_FALSE(pal32Delete(p));
  EXPECT_EQ(pal32GetEntries(p, 0, 2, got), 0);
  EXPECT_EQ(disp32PalDuplicate(p), nullptr);
  EXPECT_EQ(pal32Create(c, 0), nullptr);
  EXPECT_EQ(pal32Create(c, 257), nullptr);
  // The duplicate has its own life: it can still be deleted after the original is gone.
  EXPECT_TRUE(pal32Delete(d));
}

TEST(K32Base, BufferOverAPackedDibHoldsItsPixelsTopFirst) {
  // A 3x2 bottom-up 24-bit DIB: blue, green, red bytes; rows padded to 12.
  k32common::DibInfo layout;
  // Nine bytes of pixels pad to 12 a row, so the two rows take 24 bytes after the 40-byte header.
  ASSERT_TRUE(k32common::LayOut(3, 2, 24, 0, layout));
  std::vector<BYTE> dib(layout.totalSize);
  k32common::WriteHeader(dib, layout, {});
  const BYTE top[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const BYTE bottom[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
  k32common::WriteRow(dib, layout, 0, top);
  k32common::WriteRow(dib, layout, 1, bottom);
  // Byte 40 is the first one after the header. The bottom row begins with the pixel 11, 12, 13,
  // which is stored as 13, 12, 11.
  EXPECT_EQ(dib[40], 13);  // bottom row first, red and blue swapped
  HBUF32 h = nullptr;
  ASSERT_TRUE(buf32Alloc(&h, 24, 3, 2, BUF32_KIND_DIB, dib.data()));
  const auto px = Block(h);
  EXPECT_EQ(0, std::memcmp(px.data(), top, 9));
  EXPECT_EQ(0, std::memcmp(px.data() + 9, bottom, 9));
  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(h, &info));
  // The DIB is only the source of the pixels; the resulting buffer reports itself as a plain one.
  EXPECT_EQ(info.kind, BUF32_KIND_PLAIN);
  buf32Free(h);
  // The depth asked for must be the DIB's.
  EXPECT_FALSE(buf32Alloc(&h, 8, 3, 2, BUF32_KIND_DIB, dib.data()));
  // The variable still held the freed handle, so the failed call must have cleared it.
  EXPECT_EQ(h, nullptr);
}

// Source rows 100..103, 110..113, 120..123 (8 bits, 4 x 3).
void FillSource(HBUF32 h) {
  std::vector<BYTE> px;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) px.push_back(BYTE(100 + 10 * y + x));
  buf32MergeMem(h, 0, 0, px.data(), 4, 3);
}

TEST(K32Merge, BufferToBufferThroughAMaskIsPlacedAndClipped) {
  struct Case {
    const char* what;
    // Target position of the top left corner of the rectangle, or of the whole source when there
    // is none. With x = -1 and a rectangle starting at column 1, source column 1 is clipped and
    // column 2 lands in target column 0, giving 112 and 122.
    int x, y;
    bool useRect;
    RECT rect;
    bool useMask;
    // Added to the column to find the mask pixel. With -1, target column 1 reads mask pixel 0 and
    // keeps 101, while column 3 reads 128 and gets 103 * 128/255, about 52.
    int maskX;
    std::vector<BYTE> expected;  // the 4 x 3 target, zero before
  };
  // The mask is 3 x 1: 255, 0, 128; mask pixels outside it select nothing.
  const std::vector<Case> cases = {
      {"whole source at (1, 1)", 1, 1, false, {}, false, 0,
       {0, 0, 0, 0, 0, 100, 101, 102, 0, 110, 111, 112}},
      {"rectangle partly left of the target", -1, 0, true, {1, 1, 3, 3}, false, 0,
       {112, 0, 0, 0, 122, 0, 0, 0, 0, 0, 0, 0}},
      {"mask weights the first row", 0, 0, true, {0, 0, 4, 1}, true, 0,
       {100, 0, 51, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"mask shifted one column right", 0, 0, true, {0, 0, 4, 1}, true, -1,
       {0, 101, 0, 52, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"rectangle outside the source", 0, 0, true, {5, 0, 9, 3}, false, 0,
       std::vector<BYTE>(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target is never filled, so the expected zeros rest on a new buffer starting out as zero.
    Buf src(8, 4, 3), dst(8, 4, 3), mask(8, 3, 1);
    FillSource(src.h);
    const BYTE m[3] = {255, 0, 128};
    buf32MergeMem(mask.h, 0, 0, m, 3, 1);
    ASSERT_TRUE(i32MergeBufToBuf(src.h, c.x, c.y, c.useMask ? mask.h : nullptr, dst.h,
                                 c.useRect ? &c.rect : nullptr, c.maskX, 0));
    EXPECT_EQ(Block(dst.h), c.expected);
  }

  Buf a(8, 4, 3), rgb(24, 4, 3), grey16(16, 2, 2);
  // Refused in turn: source and target of different depths, a 16-bit mask, and a null source.
  EXPECT_FALSE(i32MergeBufToBuf(a.h, 0, 0, nullptr, rgb.h, nullptr, 0, 0));
  EXPECT_FALSE(i32MergeBufToBuf(rgb.h, 0, 0, grey16.h, rgb.h, nullptr, 0, 0));
  EXPECT_FALSE(i32MergeBufToBuf(nullptr, 0, 0, nullptr, rgb.h, nullptr, 0, 0));
  // Source and target may be one buffer.
  FillSource(a.h);
  // Moving one column right overlaps the source. A plain copy from left to right would read pixels
  // it had just written and spread 100 along the first row.
  ASSERT_TRUE(i32MergeBufToBuf(a.h, 1, 0, nullptr, a.h, nullptr, 0, 0));
  EXPECT_EQ(Block(a.h), (std::vector<BYTE>{100, 100, 101, 102, 110, 110, 111, 112, 120, 120,
                                           121, 122}));
}

TEST(K32Merge, BufferToMemoryKeepsPaddingAndRowOrder) {
  Buf src(8, 4, 3);
  FillSource(src.h);
  // 3 x 2 memory, 4 bytes a row, rows bottom first; the pad byte stays.
  std::vector<BYTE> ram(8, 0xEE);
  ASSERT_TRUE(i32MergeBufToRam(ram.data(), 3, 2, 4, 1, 0, nullptr, src.h, nullptr, 0,
                               I32_MERGE_BOTTOM_UP));
  // The first four bytes are the lower row. Column 0 keeps 0xEE because the picture starts at x =
  // 1, and column 3 because it is padding.
  EXPECT_EQ(ram, (std::vector<BYTE>{0xEE, 110, 111, 0xEE, 0xEE, 100, 101, 0xEE}));

  // Top first, unpadded, through a mask laid out like the memory.
  std::vector<BYTE> top(6, 0);
  const std::vector<BYTE> mask = {255, 255, 0, 255, 128, 255};
  const RECT rect = {2, 1, 4, 3};
  // The rectangle selects 112, 113 and 122, 123, placed from column 1. The mask drops 113 and
  // halves 122 to 61; a row length of 0 means rows of 3 bytes without padding.
  ASSERT_TRUE(i32MergeBufToRam(top.data(), 3, 2, 0, 1, 0, mask.data(), src.h, &rect, 0, 0));
  EXPECT_EQ(top, (std::vector<BYTE>{0, 112, 0, 0, 61, 123}));

  // Refused in turn: a row length of 2 for 3 pixels, the flag value 2, null memory and a null
  // source.
  EXPECT_FALSE(i32MergeBufToRam(top.data(), 3, 2, 2, 0, 0, nullptr, src.h, nullptr, 0, 0));
  EXPECT_FALSE(i32MergeBufToRam(top.data(), 3, 2, 0, 0, 0, nullptr, src.h, nullptr, 0, 2));
  EXPECT_FALSE(i32MergeBufToRam(nullptr, 3, 2, 0, 0, 0, nullptr, src.h, nullptr, 0, 0));
  EXPECT_FALSE(i32MergeBufToRam(top.data(), 3, 2, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0));
}

}  // namespace
