/*
 * Checks CDIB, which holds a packed DIB in one block: header, colour table if there is one, then
 * rows from the bottom up. Some tests write pixel bytes straight into the block, others assemble a
 * DIB by hand and load it with CopyFrom. They then compare raw bytes after copying, depth
 * conversion, resizing or import from a CBuf. Offsets into the rows rely on DibStride and
 * kDibHeaderSize.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "Bufwrap/CDIB.h"
#include "DibPixels.h"
#include "TestBuffers.h"
#include "platform/ByteOrder.h"

using namespace bufwrap;
using namespace bufwrap::test;

namespace {

// Valid only without a colour table. Fetch the pointer again after a call that may replace the
// block.
BYTE* Bits(CDIB& d) { return static_cast<BYTE*>(d.GetBuffer()) + kDibHeaderSize; }

}  // namespace

TEST(CDIBAlloc, SizeAndHeader) {
  CDIB d;
  d.Alloc(5, 2, 24);
  // The width is rounded up to a multiple of 4 pixels, not the row to 4 bytes. True rows would
  // need 16 x 2 + 40 = 72 bytes, so the block can be larger than its rows.
  EXPECT_EQ(d.GetSize(), 88u);  // ((5 + 3) & ~3) x 3 x 2 + 40
  int w = 0, h = 0, bits = 0;
  d.GetWHU(&w, &h, &bits);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(bits, 24);
  EXPECT_TRUE(d.IsValid());
  const BYTE* header = static_cast<BYTE*>(d.GetBuffer());
  EXPECT_EQ(platform::LoadLE32(header), 40u);
  EXPECT_EQ(platform::LoadLE16(header + 12), 1);

  CDIB empty;
  empty.Alloc(0, 10, 24);
  // A zero width leaves the object without a buffer.
  EXPECT_FALSE(empty.IsValid());
}

TEST(CDIBCopies, DupBufAndCopyFromUseTheWholeDib) {
  CDIB d;
  d.Alloc(3, 2, 24);
  // Fills row padding too, because the comparison below covers the whole block.
  for (size_t i = 0; i < d.GetSize() - kDibHeaderSize; ++i) Bits(d)[i] = BYTE(i);
  CDIB copy;
  ASSERT_EQ(d.DupBuf(&copy), 1);
  ASSERT_EQ(copy.GetSize(), d.GetSize());
  EXPECT_EQ(0, std::memcmp(copy.GetBuffer(), d.GetBuffer(), d.GetSize()));
  EXPECT_EQ(d.DupBuf(nullptr), 0);

  // An 8-bit DIB of two colours: the copy carries its colour table and rows
  // of the true stride (4 bytes for 3 pixels).
  std::vector<BYTE> dib(40 + 8 + 4 * 2, 0);
  platform::StoreLE32(&dib[0], 40);
  platform::StoreLE32(&dib[4], 3);
  platform::StoreLE32(&dib[8], 2);
  platform::StoreLE16(&dib[12], 1);
  platform::StoreLE16(&dib[14], 8);
  platform::StoreLE32(&dib[32], 2);
  dib[40 + 4] = 0xFF;  // second colour blue
  // Last pixel of the second stored row, which is the top one.
  dib[48 + 4 + 2] = 1;
  CDIB from;
  ASSERT_EQ(from.CopyFrom(dib.data()), 1);
  ASSERT_EQ(from.GetSize(), dib.size());
  EXPECT_EQ(0, std::memcmp(from.GetBuffer(), dib.data(), dib.size()));
  EXPECT_EQ(from.CopyFrom(nullptr), 0);
}

TEST(CDIBConvert, ThirtyTwoToTwentyFourDropsTheFourthByte) {
  CDIB d;
  d.Alloc(2, 1, 32);
  const BYTE px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(Bits(d), px, 8);
  ASSERT_EQ(d.ConvertToNBit(24), 1);
  int bits = 0;
  d.GetWHU(nullptr, nullptr, &bits);
  EXPECT_EQ(bits, 24);
  EXPECT_EQ((std::vector<BYTE>(Bits(d), Bits(d) + 6)), (std::vector<BYTE>{1, 2, 3, 5, 6, 7}));
  void* before = d.GetBuffer();
  EXPECT_EQ(d.ConvertToNBit(24), 1);
  // Already at 24 bits, so the same block must remain.
  EXPECT_EQ(d.GetBuffer(), before);
}

TEST(CDIBConvert, FiveFiveFiveToTwentyFour) {
  CDIB d;
  d.Alloc(2, 1, 16);
  platform::StoreLE16(Bits(d), 0x7C00);      // red
  platform::StoreLE16(Bits(d) + 2, 0x001F);  // blue
  ASSERT_EQ(d.Convert16_555To24(), 1);
  const BYTE* p = Bits(d);
  // Five-bit 31 widens to the full 255, and bytes come out blue first, so the red pixel reads 0,
  // 0, 255.
  EXPECT_EQ((std::vector<BYTE>(p, p + 6)), (std::vector<BYTE>{0, 0, 255, 255, 0, 0}));
}

TEST(CDIBResize, NearestDoublesPixelsAndCubicKeepsFlatAreas) {
  CDIB d;
  d.Alloc(2, 2, 24);
  // Bottom row first: (10, 20) below, (30, 40) above, as blue values.
  const BYTE rows[] = {10, 0, 0, 20, 0, 0, 0, 0, 30, 0, 0, 40, 0, 0, 0, 0};
  std::memcpy(Bits(d), rows, sizeof(rows));
  CDIB big;
  ASSERT_EQ(d.Resize(4, 4, &big, 1), 1);
  const BYTE* b = Bits(big);
  const size_t stride = DibStride(4, 24);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[3], 10);
  EXPECT_EQ(b[6], 20);
  // Fourth stored row, fourth pixel: the top right corner, taken from the 40 above.
  EXPECT_EQ(b[stride * 3 + 9], 40);

  CDIB flat;
  flat.Alloc(7, 5, 24);
  std::memset(Bits(flat), 77, flat.GetSize() - kDibHeaderSize);
  for (int method : {1, 2, 4}) {
    CDIB out;
    ASSERT_EQ(flat.Resize(3, 9, &out, method), 1);
    // The top right pixel's last byte. A flat picture must stay flat whichever method is used.
    EXPECT_EQ(Bits(out)[DibStride(3, 24) * 8 + 8], 77) << method;
  }
  ASSERT_EQ(flat.ResizeFit(14, 14, 2), 1);
  int w = 0, h = 0;
  flat.GetWHU(&w, &h, nullptr);
  // 7 x 5 in a 14 x 14 box doubles to 14 x 10.
  EXPECT_EQ(w, 14);
  EXPECT_EQ(h, 10);
}

TEST(CDIBResize, EightBitKeepsItsColourTable) {
  // Colours-used stays 0, which for 8 bits means a full table of 256 entries or 1024 bytes.
  std::vector<BYTE> dib(40 + 1024 + 4 * 2, 0);
  platform::StoreLE32(&dib[0], 40);
  platform::StoreLE32(&dib[4], 2);
  platform::StoreLE32(&dib[8], 2);
  platform::StoreLE16(&dib[12], 1);
  platform::StoreLE16(&dib[14], 8);
  dib[40 + 4 * 7 + 1] = 0x80;  // entry 7
  std::memset(&dib[40 + 1024], 7, 8);
  CDIB d;
  ASSERT_EQ(d.CopyFrom(dib.data()), 1);
  CDIB out;
  ASSERT_EQ(d.Resize(5, 3, &out, 2), 1);
  const BYTE* o = static_cast<BYTE*>(out.GetBuffer());
  EXPECT_EQ(o[40 + 4 * 7 + 1], 0x80);
  // Top right pixel of the 5 x 3 result, whose rows are 8 bytes. All source pixels share index 7,
  // so the result must too.
  EXPECT_EQ(o[40 + 1024 + DibStride(5, 8) * 2 + 4], 7);
}

TEST(CDIBFromBuffer, SameSizeAndFitted) {
  CBuf b;
  MakeFlat(b, 40, 20, 200, 100, 50);
  CDIB d;
  // Success is 0 here, unlike the other calls, which return 1.
  EXPECT_EQ(d.ConvertFromAIK(b.GetBuffer(), 40, 20), 0);
  int w = 0, h = 0, bits = 0;
  d.GetWHU(&w, &h, &bits);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(bits, 24);
  EXPECT_EQ(Bits(d)[0], 50);  // blue first in a DIB
  EXPECT_EQ(Bits(d)[2], 200);
  EXPECT_EQ(d.ConvertFromAIK(b.GetBuffer(), 10, 10), 0);
  d.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 10);
  // The given size is a box: 40 x 20 scales by 0.25 to 10 x 5.
  EXPECT_EQ(h, 5);
  EXPECT_TRUE(b.IsValid());  // the caller keeps its buffer
  EXPECT_NE(d.ConvertFromAIK(nullptr, 10, 10), 0);
}
