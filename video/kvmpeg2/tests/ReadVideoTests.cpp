/*
 * Checks the driver's frame reader against pictures whose content is known from elsewhere. Clips
 * are made with ffmpeg; in the first test ffmpeg also decodes the wanted frame to raw BGR, and the
 * two pictures are compared by PSNR. The second test joins two streams of different picture size
 * and checks the output size and one pixel's colour. Both tests start the driver, open a reader,
 * read frames out of it, end the reader and shut the driver down, in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kvmpeg2/kvMPEG2.h"
#include "testing/TestEnvironment.h"

namespace {

// Collects a command's standard output with fread, so zero bytes in raw pictures survive. The exit
// status is not looked at; a failed command shows up as missing output, which is why callers check
// the length.
std::string ShellBytes(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// PSNR of a bottom-up 24-bit DIB against top-down BGR rows.
double Psnr(const BITMAPINFOHEADER* dib, const std::string& bgr, int w, int h) {
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize;
  // DIB rows are padded to a multiple of 4 bytes: a width of 322 needs 966 bytes and takes 968,
  // while 320 needs exactly 960. The raw rows have no padding.
  const int stride = (w * 3 + 3) & ~3;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      // Row 0 of the raw picture is the last row stored in the DIB, hence the flipped index.
      const double d = pixels[(h - 1 - y) * stride + x] - static_cast<std::uint8_t>(bgr[y * w * 3 + x]);
      sum += d * d;
    }
  const double mse = sum / (w * h * 3.0);
  // Identical pictures would divide by zero, so they score a fixed 99.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(ReadVideo, FramesEqualTheDecoderAtStartMiddleAndEnd) {
  const auto path = (vmbtest::TempDir() / "clip.mpg").string();
  ShellBytes("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
        "sine=duration=2:sample_rate=48000 -c:v mpeg2video -q:v 2 -c:a mp2 -f vob " + path);
  ASSERT_TRUE(VIODRIVER_Init());
  void* reader = VIODRIVER_ReadVideoBegin(path.c_str(), nullptr, 0);
  ASSERT_NE(reader, nullptr);
  for (int frame : {0, 25, 49, 3}) {  // the last read seeks back
    SCOPED_TRACE(frame);
    BITMAPINFOHEADER* dib = nullptr;
    ASSERT_TRUE(VIODRIVER_ReadVideo(reader, frame, &dib, nullptr));
    ASSERT_EQ(dib->biBitCount, 24);
    ASSERT_EQ(dib->biWidth, 320);
    ASSERT_EQ(dib->biHeight, 240);
    const std::string want = ShellBytes("ffmpeg -v error -i " + path + " -vf 'select=eq(n\\," + std::to_string(frame) +
                                   ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    // Psnr indexes this string without checking its length, so a short decode has to stop the test
    // here.
    ASSERT_EQ(want.size(), 320u * 240 * 3);
    // 45 dB allows a mean squared error of about 2 per colour byte, enough for rounding
    // differences but not for a neighbouring frame's moving picture.
    EXPECT_GE(Psnr(dib, want, 320, 240), 45.0);
  }
  VIODRIVER_ReadVideoEnd(reader);
  BITMAPINFOHEADER* dib = nullptr;
  EXPECT_FALSE(VIODRIVER_ReadVideo(reader, 0, &dib, nullptr));  // ended: refused, not used
  // The address of a plain local, which the driver did not hand out as a reader.
  int notAReader = 160;
  EXPECT_FALSE(VIODRIVER_ReadVideo(&notAReader, 0, &dib, nullptr));
  VIODRIVER_ReadVideoEnd(&notAReader);
  EXPECT_EQ(VIODRIVER_ReadVideoBegin((vmbtest::TempDir() / "none.mpg").c_str(), nullptr, 0), nullptr);
  VIODRIVER_UnInit();
}

// A stream whose pictures change size part way: frames come out at the size
// the file's header gives, resampled from what was decoded.
TEST(ReadVideo, PicturesOfAnotherSizeAreResampledToTheHeaders) {
  const auto dir = vmbtest::TempDir();
  const std::string big = (dir / "big.m2v").string(), small = (dir / "small.m2v").string(),
                    both = (dir / "both.m2v").string();
  ShellBytes("ffmpeg -v error -y -f lavfi -i color=c=red:duration=1:size=320x240:rate=25 -c:v mpeg2video -q:v 2 " + big);
  ShellBytes("ffmpeg -v error -y -f lavfi -i color=c=blue:duration=1:size=160x120:rate=25 -c:v mpeg2video -q:v 2 " +
             small);
  // Raw video streams can be joined end to end: frames 0 to 24 are large and red, 25 to 49 small
  // and blue.
  ShellBytes("cat " + big + " " + small + " > " + both);
  ASSERT_TRUE(VIODRIVER_Init());
  void* reader = VIODRIVER_ReadVideoBegin(both.c_str(), nullptr, 0);
  ASSERT_NE(reader, nullptr);
  for (int frame : {5, 40}) {
    SCOPED_TRACE(frame);
    BITMAPINFOHEADER* dib = nullptr;
    ASSERT_TRUE(VIODRIVER_ReadVideo(reader, frame, &dib, nullptr));
    EXPECT_EQ(dib->biWidth, 320);
    EXPECT_EQ(dib->biHeight, 240);
    EXPECT_EQ(dib->biSizeImage, 320u * 3 * 240);
    // The middle pixel keeps its colour (blue, green, red order).
    const auto* px = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize + 120 * 960 + 160 * 3;
    // The limits are loose because lossy coding and colour conversion shift pure red and blue a
    // little.
    if (frame == 40) {
      EXPECT_GT(px[0], 200);
      EXPECT_LT(px[2], 60);
    } else {
      EXPECT_GT(px[2], 200);
      EXPECT_LT(px[0], 60);
    }
  }
  VIODRIVER_ReadVideoEnd(reader);
  VIODRIVER_UnInit();
}
