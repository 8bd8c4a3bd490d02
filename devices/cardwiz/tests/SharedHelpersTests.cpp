// The pixel address of packed DIBs and the source line of the clear confirmation.

#include <gtest/gtest.h>

#include <vector>

#include "cardwiz/SharedHelpers.h"
#include "platform/ByteOrder.h"

using namespace cardwiz;

namespace {

TEST(SharedHelpers, DibPixelAddress) {
  const struct {
    uint16_t bits;
    uint32_t used;
    size_t offset;  // 0: no address
    uint32_t usedAfter;
  } cases[] = {
      {1, 0, 48, 0},     {4, 0, 104, 16},  {8, 0, 1064, 256}, {8, 3, 52, 3},
      {24, 0, 40, 0},    {32, 2, 48, 2},   {2, 0, 0, 0},      {8, 1000, 0, 1000},  // table beyond the buffer
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> dib(2000, 0);
    platform::StoreLE32(dib.data(), 40);
    platform::StoreLE16(dib.data() + 14, c.bits);
    platform::StoreLE32(dib.data() + 32, c.used);
    uint8_t* pixels = DibPixelAddress(dib.data(), dib.size());
    if (c.offset) {
      EXPECT_EQ(pixels, dib.data() + c.offset) << c.bits;
    } else {
      EXPECT_EQ(pixels, nullptr) << c.bits;
    }
    EXPECT_EQ(platform::LoadLE32(dib.data() + 32), c.usedAfter) << c.bits;
  }
  std::vector<uint8_t> small(30, 0);
  EXPECT_EQ(DibPixelAddress(small.data(), small.size()), nullptr);
}

TEST(SharedHelpers, ClearSourceLine) {
  const auto root = [](int drive) { return drive == 1 ? std::string("/media/card") : std::string("/"); };
  CCameraSettings s;
  s.cameraType = "wia_Directory Browse";
  ClearSourceLine line = MakeClearSourceLine("Clear %s now? 100%", s, root);
  EXPECT_EQ(line.text, "Clear Directory Browse now? 100%");
  EXPECT_FALSE(line.canChooseSource);

  s.cameraType = "kodak240";
  s.drive = 1;
  line = MakeClearSourceLine("Clear %s?", s, root);
  EXPECT_EQ(line.text, "Clear /media/card?");
  EXPECT_TRUE(line.canChooseSource);

  s.sourceFolderSelection = 1;
  s.sourceFolder = "/media/card/DCIM/100CANON/sub";
  line = MakeClearSourceLine("%s", s, root);
  EXPECT_EQ(line.text, "/media/.../100CANON/sub");
  EXPECT_LE(line.text.size(), 25u);
}

}  // namespace
