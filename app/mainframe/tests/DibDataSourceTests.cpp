/*
 * Follows one picture from a PNG file to a CF_DIB block and on to a BMP file image. A 7 by 5
 * gradient is rendered by CDibDataSource, its header and one pixel are checked, and DibToBmpFile
 * then wraps the same bytes.
 */
#include <gtest/gtest.h>

#include "mainframe/DibDataSource.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

TEST(DibDataSource, RendersAPictureOnlyWhenAskedForADib) {
  const auto folder = vmbtest::MakeScratchDir("dib");
  const vmbtest::Picture pic = vmbtest::MakeGradient(7, 5);
  const auto png = vmbtest::WritePicture(folder / "p.png", pic, vmbtest::PictureFormat::Png);
  CDibDataSource source(png.string());
  std::vector<uint8_t> dib;
  ASSERT_TRUE(source.OnRenderGlobalData(CF_DIB, dib));
  // The header takes 40 bytes; the reads below need them to be there.
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(platform::LoadLE32(&dib[4]), 7u);   // width
  EXPECT_EQ(platform::LoadLE32(&dib[8]), 5u);   // height
  EXPECT_EQ(platform::LoadLE16(&dib[14]), 24);  // bits
  // Bottom-up rows of 24 bytes (21 rounded up): the top-left pixel starts
  // the last row, blue first.
  const size_t topLeft = 40 + 4 * 24;
  ASSERT_GE(dib.size(), topLeft + 3);
  // The picture's rows hold red first, so the offsets run the opposite way.
  EXPECT_EQ(dib[topLeft + 2], pic.Row(0)[0]);
  EXPECT_EQ(dib[topLeft + 1], pic.Row(0)[1]);
  EXPECT_EQ(dib[topLeft + 0], pic.Row(0)[2]);
  const std::vector<uint8_t> bmp = DibToBmpFile(dib);
  ASSERT_EQ(bmp.size(), dib.size() + 14);
  EXPECT_EQ(bmp[0], 'B');
  // Pixels start after both headers: 14 + 40 = 54.
  EXPECT_EQ(platform::LoadLE32(&bmp[10]), 54u);

  // Other formats, no path, and pictures that cannot be read give nothing.
  std::vector<uint8_t> none{1};
  // The vector starts with one byte to show that a refusal empties it.
  EXPECT_FALSE(source.OnRenderGlobalData(2, none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(CDibDataSource().OnRenderGlobalData(CF_DIB, none));
  vmbtest::WriteFile(folder / "bad.jpg", "not a picture");
  EXPECT_FALSE(CDibDataSource((folder / "bad.jpg").string()).OnRenderGlobalData(CF_DIB, none));
  EXPECT_FALSE(CDibDataSource((folder / "missing.png").string()).OnRenderGlobalData(CF_DIB, none));
  EXPECT_TRUE(DibToBmpFile({1, 2, 3}).empty());
}
