#include <gtest/gtest.h>

#include <vector>

#include "appcommon/PrintMatching.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace {

// A JPEG with one EXIF segment whose first directory has one entry of tag
// `tag` (little-endian TIFF), then the end of the picture.
std::vector<uint8_t> Jpeg(uint16_t tag) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                               uint8_t(tag), uint8_t(tag >> 8), 7, 0, 8, 0, 0, 0, 26, 0, 0, 0,
                               0, 0, 0, 0, 'P', 'r', 'i', 'n', 't', 'I', 'M', 0};
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1};
  const size_t length = 2 + 6 + tiff.size();
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) out.push_back(uint8_t(c));
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace

TEST(PrintMatching, FoundOnlyInTheFirstExifDirectory) {
  EXPECT_TRUE(HasPrintMatchingBlock(Jpeg(0xC4A5)));
  EXPECT_FALSE(HasPrintMatchingBlock(Jpeg(0x010F)));
  // A TIFF file names it in its own first directory.
  std::vector<uint8_t> jpeg = Jpeg(0xC4A5);
  EXPECT_TRUE(HasPrintMatchingBlock(std::span<const uint8_t>(jpeg).subspan(12)));
  // Cut short anywhere, or with lengths that overrun the bytes: never found,
  // never read past the end.
  for (size_t n = 0; n + 1 < jpeg.size() - 2; ++n)
    EXPECT_FALSE(HasPrintMatchingBlock(std::span<const uint8_t>(jpeg.data(), n))) << n;
  std::vector<uint8_t> lying = jpeg;
  lying[20] = 0xFF;  // the directory claims 255 entries
  EXPECT_FALSE(HasPrintMatchingBlock(lying));
  EXPECT_FALSE(IsPimImageFile("/nonexistent/picture.jpg"));
  // Camera files: one with the block, one without.
  EXPECT_TRUE(IsPimImageFile(CAMERA_PHOTOS "/CasioEXZ3.jpg"));
  EXPECT_FALSE(IsPimImageFile(CAMERA_PHOTOS "/CanonEOS450D.jpg"));
}

// A FIFO or a device under a picture's name is not opened nor read: the
// check answers at once.
TEST(PrintMatching, FifosAndDevicesAreNotRead) {
  const std::filesystem::path dir = vmbtest::MakeScratchDir();
  vmbtest::MakeFifo(dir / "pipe.jpg");
  vmbtest::LinkToZeroDevice(dir / "zero.jpg");
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const char* name : {"pipe.jpg", "zero.jpg"}) {
    bool found = true;
    ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { found = IsPimImageFile((dir / name).string()); },
                                    {dir / "pipe.jpg"}))
        << name;
    EXPECT_FALSE(found) << name;
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{64} << 10);
}
