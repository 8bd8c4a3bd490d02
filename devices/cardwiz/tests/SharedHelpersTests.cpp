// The pixel address of packed DIBs, the camera picture read from a bitmap
// file, and the source line of the clear confirmation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cardwiz/SharedHelpers.h"
#include "platform/ByteOrder.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

using namespace cardwiz;

namespace {

// Checks three helpers that work on bitmaps and dialog text: finding the pixels in a packed DIB,
// reading a bitmap file into such a DIB, and building the line that names what will be cleared.
// Both bitmap helpers are given sizes that disagree with the data and must refuse or limit them.
// The pixel helper may also write to the header it is given, so the tests check the colour count
// after the call. The file reader hands back the DIB without its 14-byte file header.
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
  // Pixels follow the 40-byte header and four bytes per colour. With 8 bits and a count of 0 the
  // full 256 colours apply: 40 + 1024 = 1064, and 256 is written back; with a count of 3 it is 40
  // + 12 = 52. A count of 1000 would need 4040 bytes of the 2000.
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
  // Thirty bytes end before the colour count at offset 32, so the size must be checked before any
  // field is read.
  std::vector<uint8_t> small(30, 0);
  EXPECT_EQ(DibPixelAddress(small.data(), small.size()), nullptr);
}

TEST(SharedHelpers, CameraBitmapIsBoundedByItsFileAndCheckedAsADib) {
  // A 2 x 2 24-bit picture: 14 + 40 + 16 bytes.
  std::vector<uint8_t> file(70, 0x7f);
  file[0] = 'B', file[1] = 'M';
  platform::StoreLE32(file.data() + 2, 70);
  platform::StoreLE32(file.data() + 14, 40);
  // Two pixels take 6 bytes, and rows are padded to a multiple of four, so each row has 8 bytes
  // and the picture 16.
  platform::StoreLE32(file.data() + 18, 2);
  platform::StoreLE32(file.data() + 22, 2);
  platform::StoreLE16(file.data() + 26, 1);
  platform::StoreLE16(file.data() + 28, 24);
  // The 0x7f filler would otherwise be read as a huge colour count.
  platform::StoreLE32(file.data() + 46, 0);
  const struct {
    const char* what;
    size_t keep;        // bytes of the file written
    uint32_t declared;  // the header's size field
    char type;
    size_t length;      // of the DIB read; 0: refused
  } cases[] = {
      {"whole", 70, 70, 'M', 56},
      {"size field beyond the file", 70, 0x7fffffff, 'M', 56},
      {"size field short of the file", 70, 60, 'M', 46},
      {"not a bitmap", 70, 70, 'X', 0},
      {"no room for the DIB header", 40, 70, 'M', 0},
      {"size field of the file header alone", 70, 14, 'M', 0},
      {"file header cut", 10, 70, 'M', 0},
  };
  const std::filesystem::path dir = vmbtest::MakeScratchDir("camera-bitmaps");
  // The DIB length is the smaller of the size field and the real file length, less 14: 70 gives 56
  // and 60 gives 46. What remains must still hold the 40-byte header, so a file cut to 40 bytes,
  // with 26 left, is refused.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = file;
    bytes[1] = static_cast<uint8_t>(c.type);
    platform::StoreLE32(bytes.data() + 2, c.declared);
    const std::filesystem::path path = dir / "camera.bmp";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    static_cast<std::streamsize>(c.keep));
    // Starts non-empty so that a refusal has to clear the vector, not just leave it alone.
    std::vector<uint8_t> dib = {1};
    EXPECT_EQ(ReadCameraBitmap(path.string(), dib), c.length != 0) << c.what;
    EXPECT_EQ(dib.size(), c.length) << c.what;
  }
  std::vector<uint8_t> dib;
  EXPECT_FALSE(ReadCameraBitmap((dir / "missing.bmp").string(), dib));
  // A FIFO or a device under the picture's name is refused at once.
  vmbtest::MakeFifo(dir / "pipe.bmp");
  vmbtest::LinkToZeroDevice(dir / "zero.bmp");
  for (const char* name : {"pipe.bmp", "zero.bmp"}) {
    bool read = true;
    // Opening a FIFO without a writer can block, and reading a zero device never reaches an end,
    // so the call runs under a time limit.
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit, [&] { read = ReadCameraBitmap((dir / name).string(), dib); }, {dir / "pipe.bmp"}))
        << name;
    EXPECT_FALSE(read) << name;
    EXPECT_TRUE(dib.empty()) << name;
  }
}

TEST(SharedHelpers, ClearSourceLine) {
  const auto root = [](int drive) { return drive == 1 ? std::string("/media/card") : std::string("/"); };
  CCameraSettings s;
  s.cameraType = "wia_Directory Browse";
  // The lone "%" must survive, so the template's text may not be treated as a printf format beyond
  // its "%s".
  ClearSourceLine line = MakeClearSourceLine("Clear %s now? 100%", s, root);
  EXPECT_EQ(line.text, "Clear Directory Browse now? 100%");
  EXPECT_FALSE(line.canChooseSource);

  s.cameraType = "kodak240";
  s.drive = 1;
  line = MakeClearSourceLine("Clear %s?", s, root);
  EXPECT_EQ(line.text, "Clear /media/card?");
  EXPECT_TRUE(line.canChooseSource);

  // A selected folder takes the place of the drive root and is shortened to 25 characters; this
  // one comes out at 23.
  s.sourceFolderSelection = 1;
  s.sourceFolder = "/media/card/DCIM/100CANON/sub";
  line = MakeClearSourceLine("%s", s, root);
  EXPECT_EQ(line.text, "/media/.../100CANON/sub");
  EXPECT_LE(line.text.size(), 25u);
}

}  // namespace
