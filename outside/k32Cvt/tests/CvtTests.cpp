/*
 * Checks the conversions between image buffers, packed DIBs and display bitmaps by sending small
 * images through them and comparing pixels, types, palettes and error codes. Buffers are filled
 * with a repeatable pattern or a few chosen pixels, converted, and read back through Pixels. The
 * damage tests start from a DIB that the library itself wrote, change header fields or cut the
 * length, and expect a refusal or, for random damage, no read outside the data. Buf and Pal
 * release their handles at the end of a scope, while DIB memory is released with std::free in each
 * test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/DisplayBitmap.h"
#include "k32Cvt/k32Cvt.h"
#include "k32common/PackedDib.h"
#include "platform/LastError.h"

namespace {

// Owns one buffer handle. Tests pass &h as the result slot of a conversion, so a Buf should take
// only one result: a second would overwrite the first handle without freeing it.
struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hgt) { EXPECT_TRUE(buf32Alloc(&h, bits, w, hgt, 0, nullptr)); }
  ~Buf() {
    if (h) buf32Free(h);
  }
};

// Owns a palette handle in the same way, whether it was created by the test or handed back by a
// conversion.
struct Pal {
  HPALETTE p = nullptr;
  ~Pal() {
    if (p) pal32Delete(p);
  }
};

std::vector<BYTE> Pixels(HBUF32 h) {
  BUFINFO info;
  EXPECT_TRUE(buf32GetInfo(h, &info));
  // Sized from the buffer's own line length, so comparing two results also compares their line
  // lengths times heights.
  std::vector<BYTE> v(info.bytesPerLine * size_t(info.height));
  buf32GetMem(h, 0, 0, info.width, info.height, v.data());
  return v;
}

void Fill(HBUF32 h, int seed) {
  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(h, &info));
  std::vector<BYTE> v(info.bytesPerLine * size_t(info.height));
  // The i / 7 term breaks up the steady step of 37, and the seed shifts the whole pattern. With
  // seed 8, byte 0 is 8 and byte 7 is 259 + 8 + 1 = 268, stored as 12.
  for (size_t i = 0; i < v.size(); ++i) v[i] = BYTE(i * 37 + seed + i / 7);
  if (info.bitsPerPixel == 1)  // bits past the width are not pixels
    for (int y = 0; y < info.height; ++y)
      v[info.bytesPerLine * (y + 1) - 1] &= BYTE(0xFF00 >> (info.width % 8 ? info.width % 8 : 8));
  if (info.bitsPerPixel == 16)  // 5-5-5 words keep their top bit clear
    for (size_t i = 1; i < v.size(); i += 2) v[i] &= 0x7F;
  ASSERT_TRUE(buf32MergeMem(h, 0, 0, v.data(), info.width, info.height));
}

DWORD Get32(const BYTE* p) { DWORD v; std::memcpy(&v, p, 4); return v; }

TEST(K32Cvt, BuffersRoundTripThroughPackedDibsAtEveryDepth) {
  const COLORREF two[2] = {RGB(255, 255, 255), RGB(0, 0, 80)};
  const COLORREF some[5] = {RGB(1, 2, 3), RGB(9, 9, 9), RGB(200, 0, 0), 0, RGB(7, 7, 250)};
  // One buffer depth with an optional palette, then the DIB depth and the image type expected
  // after reading back. Depths 48 and 64 are written as 24 and 32, so these two lose precision.
  struct Case {
    int bits;
    const COLORREF* colours;
    int count;
    int dibBits;
    DWORD type;
  } cases[] = {
      {1, nullptr, 0, 1, IMGTYPE_BILEVEL},  {1, two, 2, 1, IMGTYPE_BILEVEL},
      {8, nullptr, 0, 8, IMGTYPE_GREY8},    {8, some, 5, 8, IMGTYPE_INDEX8},
      {16, nullptr, 0, 16, IMGTYPE_RGB16},  {24, nullptr, 0, 24, IMGTYPE_RGB24},
      {32, nullptr, 0, 32, IMGTYPE_RGBA32}, {48, nullptr, 0, 24, IMGTYPE_RGB24},
      {64, nullptr, 0, 32, IMGTYPE_RGBA32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Buf b(c.bits, 13, 5);
    Fill(b.h, c.bits);
    Pal pal;
    if (c.colours) pal.p = pal32Create(c.colours, c.count);
    HGLOBAL dib = nullptr;
    ASSERT_TRUE(cvt32BufToDIB(b.h, &dib, pal.p));
    const BYTE* d = static_cast<const BYTE*>(dib);
    EXPECT_EQ(Get32(d), 40u);
    EXPECT_EQ(Get32(d + 8), 5u);  // bottom-up
    EXPECT_EQ(d[14], c.dibBits);
    // Depths 1 and 8 get a colour table even without a palette: 2 and 256 entries. A given palette
    // of five colours is written as five, not padded to 256.
    const DWORD colours = c.bits == 8 ? (c.colours ? 5 : 256) : c.bits == 1 ? 2 : 0;
    EXPECT_EQ(Get32(d + 32), colours);
    // DIB rows are padded to four bytes: 13 pixels of 24 bits are 312 bits, which round up to 40
    // bytes.
    const size_t stride = ((13 * c.dibBits + 31) / 32) * 4;

    Buf back;
    Pal backPal;
    DWORD type = 0;
    // The length passed is exactly header, colour table and rows, so a reader that expects even
    // one byte more would refuse it.
    ASSERT_TRUE(k32cvt::DibToBuf({d, 40 + colours * 4 + stride * 5}, &back.h, &backPal.p, &type));
    EXPECT_EQ(type, c.type);
    // A palette comes back whenever the DIB has a colour table, even when the type is reported as
    // GREY8 or BILEVEL.
    EXPECT_EQ(backPal.p != nullptr, colours != 0);
    if (c.colours) {
      // There is room for more than the five colours, so the returned count shows the palette's
      // real size instead of the array's.
      COLORREF got[8] = {};
      EXPECT_EQ(pal32GetEntries(backPal.p, 0, 8, got), c.count);
      EXPECT_EQ(0, std::memcmp(got, c.colours, c.count * 4));
    }
    if (c.bits <= 32) {
      EXPECT_EQ(Pixels(back.h), Pixels(b.h));
    } else {  // 16-bit channels come back as their high bytes
      const auto wide = Pixels(b.h), narrow = Pixels(back.h);
      ASSERT_EQ(narrow.size() * 2, wide.size());
      for (size_t i = 0; i < narrow.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, wide.data() + 2 * i, 2);
        // Dividing by 257 puts 65535 at 255. The tolerance admits rounding to the nearest level
        // but not plain truncation: 255 is 0.99 on this scale, and its high byte 0 would fail.
        EXPECT_NEAR(narrow[i], v / 257.0, 0.51);
      }
    }
    // The same through the handle form.
    Buf again;
    // This form gets no length and has to work out the extent from the header; both result slots
    // for palette and type may be null.
    ASSERT_TRUE(cvt32DIBToBuf(dib, &again.h, nullptr, nullptr, 0));
    EXPECT_EQ(Pixels(again.h), Pixels(back.h));
    std::free(dib);
  }
}

TEST(K32Cvt, BuffersCarryTheirDibsColoursThroughCopiesAndBack) {
  // An 8-bit colour DIB read without asking for its palette, resampled, and
  // written back without one keeps its colours.
  const COLORREF some[3] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 100)};
  Pal pal;
  pal.p = pal32Create(some, 3);
  Buf b(8, 4, 4);
  // Every pixel has index 2, so resampling has no other value to pick or mix in, and the later
  // checks can expect 2 wherever they look.
  std::vector<BYTE> idx(16, 2);
  ASSERT_TRUE(buf32MergeMem(b.h, 0, 0, idx.data(), 4, 4));
  HGLOBAL dib = nullptr;
  ASSERT_TRUE(cvt32BufToDIB(b.h, &dib, pal.p));

  Buf read;
  DWORD type = 0;
  // The palette slot is null, so the colours can reach the later steps only through the buffer
  // itself.
  ASSERT_TRUE(cvt32DIBToBuf(dib, &read.h, nullptr, &type, 0));
  std::free(dib);
  EXPECT_EQ(type, IMGTYPE_INDEX8);
  const int size[2] = {2, 2};
  Buf small;
  ASSERT_TRUE(k32BufferResample(size, read.h, &small.h, nullptr));
  Buf copy;
  ASSERT_TRUE(buf32DupBuf(small.h, &copy.h));
  // The palette got from the buffer is a handle that this test deletes, separately from the
  // buffer.
  Pal carried;
  carried.p = buf32GetPalette(copy.h);
  ASSERT_TRUE(carried.p);
  // Asking for no entries with a null array returns the number of entries.
  EXPECT_EQ(pal32GetEntries(carried.p, 0, 0, nullptr), 3);

  // The null palette makes the writer fall back on the colours carried by the buffer.
  ASSERT_TRUE(cvt32BufToDIBEx(copy.h, &dib, nullptr, 0, 256));
  const BYTE* d = static_cast<const BYTE*>(dib);
  EXPECT_EQ(Get32(d + 32), 3u);
  // The table starts at byte 40 with four bytes an entry, so entry 2 begins at byte 48; with three
  // entries the pixels begin at byte 52.
  EXPECT_EQ(d[40 + 2 * 4], 100);  // entry 2: blue, green, red
  EXPECT_EQ(d[40 + 3 * 4], 2);    // first pixel
  std::free(dib);

  // Shown through the carried colours on a display bitmap.
  HBITMAP bmp = nullptr;
  ASSERT_TRUE(cvt32BufToDDB(copy.h, &bmp, nullptr));
  BYTE px[2 * 2 * 4];
  ASSERT_TRUE(ddb32GetBits(bmp, px));
  EXPECT_EQ(px[0], 100);
  ddb32Delete(bmp);

  // Null takes the carried palette away, while a handle that is no palette is refused.
  EXPECT_TRUE(buf32SetPalette(copy.h, nullptr));
  EXPECT_EQ(buf32GetPalette(copy.h), nullptr);
  EXPECT_FALSE(buf32SetPalette(copy.h, reinterpret_cast<HPALETTE>(0x9999)));
}

TEST(K32Cvt, DamagedDibsAreRefused) {
  Buf b(8, 10, 4);
  HGLOBAL dib = nullptr;
  ASSERT_TRUE(cvt32BufToDIB(b.h, &dib, nullptr));
  // Rows of 10 bytes are padded to 12, so the whole DIB is 40 + 1024 + 48 = 1112 bytes.
  const size_t size = 40 + 256 * 4 + 12 * 4;
  std::vector<BYTE> good(static_cast<BYTE*>(dib), static_cast<BYTE*>(dib) + size);
  std::free(dib);
  // Writes value at offset and passes only length bytes. The first two cases write the header size
  // 40 that is already there, so just the length is wrong. The planes case covers two 16-bit
  // fields at once: 0x00080002 sets planes to 2 and leaves the depth at 8.
  struct Damage {
    const char* what;
    size_t offset;
    DWORD value;
    size_t length;
  } damages[] = {
      {"short rows", 0, 40, size - 1},
      {"short header", 0, 40, 39},
      {"header size past the end", 0, 0x7FFFFFFF, size},
      {"header size too small", 0, 12, size},
      {"width zero", 4, 0, size},
      {"width huge", 4, 0x40000000, size},
      {"height past the data", 8, 1000, size},
      {"height most negative", 8, 0x80000000, size},
      {"planes", 12, 0x00080002, size},
      {"depth 7", 14, 7, size},
      {"run-length", 16, 1, size},
      {"colours over 256", 32, 257, size},
      {"colours past the end", 32, 0xFFFFFFFF, size},
  };
  for (const auto& dmg : damages) {
    auto bad = good;
    // The depth is a two-byte field, and a four-byte write here would also change the compression
    // field at 16.
    if (dmg.offset == 14) {
      bad[14] = BYTE(dmg.value);
    } else {
      std::memcpy(bad.data() + dmg.offset, &dmg.value, 4);
    }
    // Starting from a non-null value proves that a refusal clears both slots. Plain handles are
    // used because Buf would try to free the made-up value.
    HBUF32 out = reinterpret_cast<HBUF32>(1);
    HPALETTE pal = reinterpret_cast<HPALETTE>(1);
    EXPECT_FALSE(k32cvt::DibToBuf({bad.data(), dmg.length}, &out, &pal, nullptr)) << dmg.what;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pal, nullptr);
  }
  // The unchanged DIB is accepted, which shows that the refusals above come from the damage.
  Buf ok;
  EXPECT_TRUE(k32cvt::DibToBuf(good, &ok.h, nullptr, nullptr));
}

TEST(K32Cvt, RefusedDibsSayWhy) {
  Buf b(8, 4, 2);
  HGLOBAL dib = nullptr;
  ASSERT_TRUE(cvt32BufToDIB(b.h, &dib, nullptr));
  const size_t size = 40 + 256 * 4 + 4 * 2;
  const std::vector<BYTE> good(static_cast<BYTE*>(dib), static_cast<BYTE*>(dib) + size);
  std::free(dib);
  // Separates a DIB of a valid kind that is not handled, such as compression 1 or 5, from one
  // whose header makes no sense.
  struct Case {
    const char* what;
    size_t offset;
    DWORD value;
    DWORD error;
  } cases[] = {
      {"run-length", 16, 1, ERROR_NOT_SUPPORTED},
      {"PNG inside", 16, 5, ERROR_NOT_SUPPORTED},
      {"depth 7", 14, 7, ERROR_INVALID_DATA},
      {"header size", 0, 12, ERROR_INVALID_DATA},
  };
  for (const auto& c : cases) {
    auto bad = good;
    // Only two bytes are written for the depth, so the compression stays 0 and cannot be the cause
    // of the error.
    std::memcpy(bad.data() + c.offset, &c.value, c.offset == 14 ? 2 : 4);
    Buf out;
    // Cleared first so that a code left by an earlier case cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(k32cvt::DibToBuf(bad, &out.h, nullptr, nullptr)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // The same through memory that does not say its length.
    SetLastError(0);
    EXPECT_FALSE(cvt32DIBToBuf(bad.data(), &out.h, nullptr, nullptr, 0)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(K32Cvt, RandomlyDamagedHeadersNeverReadOutside) {
  // Under the address sanitizer: any read past the DIB's length fails the run.
  Buf b(8, 7, 3);
  HGLOBAL dib = nullptr;
  ASSERT_TRUE(cvt32BufToDIB(b.h, &dib, nullptr));
  // Rows of 7 bytes are padded to 8, giving 40 + 1024 + 24 = 1088 bytes.
  const size_t size = 40 + 256 * 4 + 8 * 3;
  const std::vector<BYTE> good(static_cast<BYTE*>(dib), static_cast<BYTE*>(dib) + size);
  std::free(dib);
  uint32_t seed = 12345;
  // A fixed seed and wrapping 32-bit arithmetic give the same sequence in each run, so a failing
  // case can be repeated.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 3000; ++i) {
    auto bad = good;
    // The damage falls in the 40 header bytes and the first four colour entries. The new byte
    // comes from higher bits because the low bits of such a generator repeat quickly.
    for (int k = 0; k < 3; ++k) bad[next() % 56] = static_cast<BYTE>(next() >> 16);
    // Every fourth round, starting with the first, also cuts the DIB to a length from 0 to 1087.
    const size_t length = (i % 4) ? bad.size() : next() % bad.size();
    std::vector<BYTE> exact(bad.begin(), bad.begin() + length);  // nothing readable after it
    Buf out;
    HPALETTE pal = nullptr;
    // Some damaged DIBs may still be readable, so success is no failure here; only the palette
    // needs deleting, as Buf frees the buffer.
    if (k32cvt::DibToBuf(exact, &out.h, &pal, nullptr) && pal) pal32Delete(pal);
  }
}

TEST(K32Cvt, FourBitAndBitfieldDibsWiden) {
  // 4-bit: two pixels a byte, index 0x1 then 0xE.
  k32common::DibInfo layout;
  ASSERT_TRUE(k32common::LayOut(2, 1, 4, 16, layout));
  std::vector<BYTE> dib(layout.totalSize);
  std::vector<COLORREF> colours(16);
  for (int i = 0; i < 16; ++i) colours[i] = RGB(BYTE(i * 16), 0, 0);
  k32common::WriteHeader(dib, layout, colours);
  // WriteRow takes one index a byte and packs them itself; the buffer read back again holds one
  // byte a pixel.
  const BYTE idx[2] = {1, 14};
  k32common::WriteRow(dib, layout, 0, idx);
  Buf b;
  DWORD type = 0;
  ASSERT_TRUE(k32cvt::DibToBuf(dib, &b.h, nullptr, &type));
  EXPECT_EQ(type, IMGTYPE_INDEX4);
  EXPECT_EQ(Pixels(b.h), (std::vector<BYTE>{1, 14}));

  // 16-bit 5-6-5 bit fields: pure green becomes 24-bit green.
  std::vector<BYTE> f(40 + 12 + 4, 0);
  const DWORD hdr[] = {40, 1, 1};
  std::memcpy(f.data(), hdr, 12);
  f[12] = 1;
  f[14] = 16;
  // Compression 3 means bit fields, so the three masks after the header say where red, green and
  // blue lie.
  f[16] = 3;
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(f.data() + 40, masks, 12);
  // The pixel 0x07E0, low byte first, has all six green bits set; 63 out of 63 must widen to 255.
  f[52] = 0xE0;
  f[53] = 0x07;
  Buf g;
  ASSERT_TRUE(k32cvt::DibToBuf(f, &g.h, nullptr, &type));
  EXPECT_EQ(type, IMGTYPE_RGB24);
  EXPECT_EQ(Pixels(g.h), (std::vector<BYTE>{0, 255, 0}));
}

TEST(K32Cvt, BufferTypesConvert) {
  Buf rgb(24, 2, 1);
  const BYTE px[6] = {255, 255, 255, 200, 10, 10};
  ASSERT_TRUE(buf32MergeMem(rgb.h, 0, 0, px, 2, 1));
  // The second pixel (200, 10, 10) has luminance 59.8 + 5.87 + 1.14 = 66.81, hence grey 67, and
  // lies below the bilevel threshold, which leaves just the top bit: 0x80. In 5-5-5 it is 24, 1,
  // 1, or 0x6021, stored low byte first.
  struct Case {
    DWORD to;
    int bits;
    std::vector<BYTE> pixels;
  } cases[] = {
      {IMGTYPE_GREY8, 8, {255, 67}},
      {IMGTYPE_BILEVEL, 1, {0x80}},
      {IMGTYPE_RGBA32, 32, {255, 255, 255, 0, 200, 10, 10, 0}},
      {IMGTYPE_RGB48, 48, {255, 255, 255, 255, 255, 255, 200, 200, 10, 10, 10, 10}},
      {IMGTYPE_RGB16, 16, {0xFF, 0x7F, 0x21, 0x60}},  // 5-5-5: 31,31,31 and 24,1,1
  };
  for (const auto& c : cases) {
    Buf out;
    ASSERT_TRUE(cvt32BufType(2, nullptr, IMGTYPE_RGB24, c.to, rgb.h, &out.h, nullptr, nullptr, 0,
                             0, 0))
        << c.to;
    BUFINFO info;
    ASSERT_TRUE(buf32GetInfo(out.h, &info));
    EXPECT_EQ(info.bitsPerPixel, DWORD(c.bits));
    EXPECT_EQ(Pixels(out.h), c.pixels) << c.to;
    // And back to 24 bits.
    Buf back;
    ASSERT_TRUE(cvt32BufType(2, nullptr, c.to, IMGTYPE_RGB24, out.h, &back.h, nullptr, nullptr,
                             0, 0, 0));
    // These two types keep at least eight bits of each colour, so the way back is exact. For the
    // others only success is required, since grey, bilevel and 5-5-5 have lost detail.
    if (c.to == IMGTYPE_RGBA32 || c.to == IMGTYPE_RGB48) {
      EXPECT_EQ(Pixels(back.h), Pixels(rgb.h));
    }
  }
  // Indexed targets need a palette and take the nearest entry.
  const COLORREF colours[3] = {RGB(0, 0, 0), RGB(250, 250, 250), RGB(190, 0, 0)};
  Pal pal;
  pal.p = pal32Create(colours, 3);
  Buf idx;
  ASSERT_TRUE(cvt32BufType(2, nullptr, IMGTYPE_RGB24, IMGTYPE_INDEX8, rgb.h, &idx.h, nullptr,
                           pal.p, 0, 0, 0));
  // White is nearest to entry 1 and (200, 10, 10) to entry 2, though neither colour is in the
  // palette.
  EXPECT_EQ(Pixels(idx.h), (std::vector<BYTE>{1, 2}));
  HBUF32 none = nullptr;
  EXPECT_FALSE(cvt32BufType(2, nullptr, IMGTYPE_RGB24, IMGTYPE_INDEX8, rgb.h, &none, nullptr,
                            nullptr, 0, 0, 0));
  // A type that does not fit the buffer, a vector type, an invalid handle.
  EXPECT_FALSE(cvt32BufType(2, nullptr, IMGTYPE_GREY8, IMGTYPE_RGB24, rgb.h, &none, nullptr,
                            nullptr, 0, 0, 0));
  EXPECT_FALSE(cvt32BufType(2, nullptr, IMGTYPE_RGB24, IMGTYPE_VECTOR, rgb.h, &none, nullptr,
                            nullptr, 0, 0, 0));
  EXPECT_FALSE(cvt32BufType(2, nullptr, IMGTYPE_RGB24, IMGTYPE_GREY8,
                            reinterpret_cast<HBUF32>(3), &none, nullptr, nullptr, 0, 0, 0));
  // Each refused call was given the same slot, and none of them may leave a handle in it.
  EXPECT_EQ(none, nullptr);
}

TEST(K32Cvt, DisplayBitmapsRoundTripAndRefuseUnknownHandles) {
  Buf rgb(24, 3, 2);
  Fill(rgb.h, 1);
  HBITMAP bmp = nullptr;
  ASSERT_TRUE(cvt32BufToDDB(rgb.h, &bmp, nullptr));
  int w = 0, h = 0;
  ASSERT_TRUE(ddb32GetSize(bmp, &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  Buf back;
  ASSERT_TRUE(cvt32DDBToBuf(bmp, &back.h, nullptr));
  EXPECT_EQ(Pixels(back.h), Pixels(rgb.h));
  HGLOBAL dib = nullptr;
  // ASSERT_EQ holds dib by reference and compares after the call has filled it, so this checks
  // that the returned handle is the one stored. Two nulls would also match, hence the next check.
  ASSERT_EQ(cvt32DDBToDIB(bmp, nullptr, &dib), dib);
  ASSERT_TRUE(dib);
  Buf fromDib;
  ASSERT_TRUE(cvt32DIBToBuf(dib, &fromDib.h, nullptr, nullptr, 0));
  EXPECT_EQ(Pixels(fromDib.h), Pixels(rgb.h));
  std::free(dib);

  // A 1-bit buffer shows through its palette.
  Buf bits(1, 2, 1);
  // 0x40 is binary 01000000: the first pixel is 0 and the second is 1, so each takes a different
  // palette entry.
  const BYTE on = 0x40;
  ASSERT_TRUE(buf32MergeMem(bits.h, 0, 0, &on, 2, 1));
  const COLORREF two[2] = {RGB(0, 0, 255), RGB(255, 0, 0)};
  Pal pal;
  pal.p = pal32Create(two, 2);
  HBITMAP shown = nullptr;
  ASSERT_TRUE(cvt32BufToDDB(bits.h, &shown, pal.p));
  BYTE px[8];
  ASSERT_TRUE(ddb32GetBits(shown, px));
  EXPECT_EQ(px[0], 255);  // blue first
  // Byte 6 is the third byte of the second four-byte pixel, its red.
  EXPECT_EQ(px[6], 255);  // then red

  EXPECT_TRUE(ddb32Delete(bmp));
  EXPECT_TRUE(ddb32Delete(shown));
  HBUF32 none = nullptr;
  // The handle was valid a moment ago; after the delete, reading, converting and deleting must all
  // refuse it.
  EXPECT_FALSE(cvt32DDBToBuf(bmp, &none, nullptr));
  EXPECT_EQ(cvt32DDBToDIB(bmp, nullptr, nullptr), nullptr);
  EXPECT_FALSE(ddb32Delete(bmp));
  EXPECT_FALSE(cvt32BufToDDB(reinterpret_cast<HBUF32>(5), &bmp, nullptr));
}

}  // namespace
