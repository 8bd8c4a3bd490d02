// An adjustment that left a picture as it was is told from one that
// changed it, by size, depth and every pixel.

#include <gtest/gtest.h>

#include "mainframe/AdjustRules.h"

namespace {

struct Buffer {
  Buffer(int bits, int width, int height) { buf32Alloc(&h, bits, width, height, BUF32_KIND_PLAIN, nullptr); }
  ~Buffer() {
    if (h) buf32Free(h);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  HBUF32 h = nullptr;
};

void SetPixel(HBUF32 b, int x, int y, BYTE value) {
  BYTE* p = nullptr;
  BUFINFO info{};
  buf32GetInfo(b, &info);
  std::vector<BYTE> row(info.bytesPerLine);
  buf32Line(b, y, BUF32_LINE_READ, row.data());
  p = row.data() + static_cast<size_t>(x) * info.bytesPerPixel;
  *p = value;
  buf32Line(b, y, BUF32_LINE_WRITE, row.data());
}

}  // namespace

TEST(AdjustRules, APictureIsTheSameOnlyInSizeDepthAndEveryPixel) {
  Buffer source(24, 40, 30), same(24, 40, 30), oneOff(24, 40, 30), smaller(24, 40, 29), grey(8, 40, 30);
  for (HBUF32 b : {source.h, same.h, oneOff.h, smaller.h, grey.h}) ASSERT_NE(b, nullptr);
  SetPixel(source.h, 5, 7, 200);
  SetPixel(same.h, 5, 7, 200);
  SetPixel(oneOff.h, 5, 7, 200);
  SetPixel(oneOff.h, 39, 29, 1);  // the last pixel of the last row
  EXPECT_TRUE(adjustcmd::SamePicture(source.h, same.h));
  EXPECT_TRUE(adjustcmd::SamePicture(source.h, source.h));
  EXPECT_FALSE(adjustcmd::SamePicture(source.h, oneOff.h));
  EXPECT_FALSE(adjustcmd::SamePicture(source.h, smaller.h));
  EXPECT_FALSE(adjustcmd::SamePicture(source.h, grey.h));
  EXPECT_FALSE(adjustcmd::SamePicture(source.h, nullptr));
  EXPECT_FALSE(adjustcmd::SamePicture(nullptr, nullptr));
}
