// The format information: every data type a format claims is written by
// its writer, and every type it does not claim is refused, so the save
// choices made from the claims never end in a failed write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestBuffers.h"
#include "ExifThumbnail.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Checks what the library says about formats and files against what it does. Info owns one format
// block for the length of a scope, and kTypes ties each image type to the capability bits that
// claim it, so that the first test can try every format with every listed type. The later tests
// cover ids outside the valid range, the text rows built from a file record, and the EXIF
// thumbnail reader on real camera files and on shortened data.
struct Info {
  explicit Info(int id) : h(kfFileGetFormatInfo(id)) {}
  // A lookup of an unknown id gives null, and the free function answers false for that, so only a
  // real block is passed on.
  ~Info() { if (h) kfFileFreeFormatInfo(h); }
  // The handle is used directly as the address of the block, so h must not be null here.
  const KFFORMATINFO* operator->() const { return static_cast<const KFFORMATINFO*>(h); }
  HGLOBAL h;
};

// A type counts as claimed only when all bits of both words are set.
struct TypeBit {
  DWORD type;
  int bits;
  WORD capability;
  WORD capabilityEx;
};
// The deep types need two bits: 16-bit grey asks for KF_CAN_GREY8 as well as KF_CAN_GREY16. INDEX4
// pictures are tried in an 8-bit buffer.
constexpr TypeBit kTypes[] = {
    {IMGTYPE_BILEVEL, 1, KF_CAN_BILEVEL, 0}, {IMGTYPE_INDEX4, 8, KF_CAN_INDEX4, 0},
    {IMGTYPE_INDEX8, 8, KF_CAN_INDEX8, 0},   {IMGTYPE_GREY8, 8, KF_CAN_GREY8, 0},
    {IMGTYPE_RGB16, 16, KF_CAN_RGB16, 0},    {IMGTYPE_RGB24, 24, KF_CAN_RGB24, 0},
    {IMGTYPE_RGBA32, 32, KF_CAN_RGBA32, 0},  {IMGTYPE_GREY16, 16, KF_CAN_GREY8, KF_CAN_GREY16},
    {IMGTYPE_RGB48, 48, KF_CAN_RGB24, KF_CAN_RGB48}, {IMGTYPE_RGBA64, 64, KF_CAN_RGBA32, KF_CAN_RGBA64},
};

}  // namespace

TEST(K32FileFormatInfo, ClaimsMatchWhatTheWritersStore) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const int n = kfFileGetFileFmtNum();
  ASSERT_GT(n, 0);
  int writable = 0;
  // Format ids run from 1 to the count, without gaps.
  for (int id = 1; id <= n; ++id) {
    Info info(id);
    ASSERT_NE(info.h, nullptr) << id;
    SCOPED_TRACE(info->szExt);
    EXPECT_EQ(info->dwFormatId, static_cast<DWORD>(id));
    EXPECT_EQ(k32FileGetFormatID(info->szExt, 0), id);
    EXPECT_NE(info->szDescription[0], '\0');
    EXPECT_EQ(info->wCapability & KF_NOT_OFFERED, 0);
    EXPECT_EQ((info->dwFeatures & KF_FEATURE_THUMBNAIL) != 0, kfFileFormatStoresThumbnail(id) != 0);
    if (info->wCapability) ++writable;
    for (const TypeBit& t : kTypes) {
      SCOPED_TRACE(testing::Message() << "type " << t.type);
      // A zero capabilityEx asks for nothing, so the second comparison then holds by itself.
      const bool claimed = (info->wCapability & t.capability) == t.capability &&
                           (info->wCapabilityEx & t.capabilityEx) == t.capabilityEx;
      // The 3 added bytes make up for rounding: at 1 bit, 18 pixels divide down to 2 bytes, while
      // three rows of 6 pixels take a byte each.
      k32test::OwnedBuffer b(k32test::BufferFromBytes(t.bits, 6, 3, std::vector<uint8_t>(static_cast<size_t>(6 * 3 * t.bits / 8 + 3), 0x5A)));
      ASSERT_NE(b.get(), nullptr);
      // The name has no extension, so the writer is chosen by the id alone.
      const fs::path path = dir / (std::to_string(id) + "-" + std::to_string(t.type));
      const int rc = kfFileWriteBuffer(path.c_str(), id, b.get(), nullptr, t.type, 0, 0, nullptr, nullptr);
      // Works both ways: a claimed type that fails and an unclaimed type that gets written are
      // both errors.
      EXPECT_EQ(rc == KF_OK, claimed) << "write result " << rc;
      if (claimed) {
        HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
        EXPECT_NE(fd, nullptr);
        if (fd) k32FileFreeFileData(fd);
      }
    }
  }
  EXPECT_GE(writable, 5);  // JPEG, TIFF, PNG, BMP and GIF
  // RAW has a format block but claims no type at all.
  Info raw(k32FileGetFormatID("RAW", 0));
  ASSERT_NE(raw.h, nullptr);
  EXPECT_EQ(raw->wCapability, 0);
  Info jpeg(k32FileGetFormatID("JPG", 0));
  EXPECT_STREQ(jpeg->szExt, "JPG");
  EXPECT_EQ(jpeg->wCapability, KF_CAN_RGB24 | KF_CAN_GREY8);
  // Only the JPEG writer has options of its own.
  for (int id = 1; id <= n; ++id) EXPECT_EQ(Info(id)->bSaveOptions, id == KF_FORMAT_JPG ? 1u : 0u) << id;
}

TEST(K32FileFormatInfo, UnknownFormatsHaveNoBlock) {
  // The ids just outside both ends of the valid range, and a negative one.
  for (int id : {0, -1, kfFileGetFileFmtNum() + 1}) {
    // Cleared first, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(kfFileGetFormatInfo(id), nullptr) << id;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(kfFileFreeFormatInfo(nullptr));
}

TEST(FileDataRows, ThePictureFactsOfARecord) {
  IMAGEFILEINFO info{};
  std::strcpy(info.szPath, "/photos/scan.tif");
  std::strcpy(info.szFormatName, "TIF");
  info.dwFileSize = 123456;
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // A file the library does not know: its name, format and size alone.
  EXPECT_EQ(k32file::FileDataRows(info),
            (Rows{{"File name:", "scan.tif"}, {"Format:", "TIF"}, {"File size:", "123456 bytes"}}));

  info.bSupported = 1;
  // Depth, width, height, then both resolutions in ten-thousandths of a dpi: 3000000 shows as 300
  // and 725000 as 72.50.
  info.image = {8, 2400, 1600, 3000000, 725000, 0, 0};
  info.nColourSpace = KF_COLOUR_GREY;
  info.nFrames = 3;
  info.bThumbnail = 1;
  info.thumbnail.nWidth = 160;
  info.thumbnail.nHeight = 120;
  const Rows rows = k32file::FileDataRows(info);
  // The first three rows are those already checked above, so the comparison starts at the fourth.
  EXPECT_EQ(Rows(rows.begin() + 3, rows.end()),
            (Rows{{"Picture size:", "2400 x 1600 pixels"},
                  {"Colours:", "8 bits per pixel, grey"},
                  {"Resolution:", "300 x 72.50 dpi"},
                  {"Pages:", "3"},
                  {"Alpha channel:", "No"},
                  {"Embedded thumbnail:", "160 x 120 pixels"}}));
}

// The file information names a camera's EXIF thumbnail, in either byte
// order, and none where the camera stored none.
TEST(K32FileDescribe, CameraThumbnailsOfJpegFiles) {
  struct Case {
    const char* name;
    bool thumbnail;
  };
  const Case cases[] = {{"AppleiPhone4.jpg", false}, {"CanonEOS450D.jpg", true}, {"CasioEXZ3.jpg", true},
                        {"KodakDX6490.jpg", true},   {"NikonD70.jpg", true},     {"OlympusC720UZ.jpg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = fs::path(K32FILE_CAMERA_PHOTOS) / c.name;
    HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
    ASSERT_NE(fd, nullptr);
    const auto* info = static_cast<const IMAGEFILEINFO*>(fd);
    EXPECT_EQ(info->bThumbnail != 0, c.thumbnail);
    if (c.thumbnail) {
      EXPECT_EQ(info->thumbnail.nWidth, 160);
      EXPECT_EQ(info->thumbnail.nHeight, 120);
      EXPECT_EQ(info->thumbnail.nBitsPerPixel, 24);
    }
    k32FileFreeFileData(fd);
  }
}

// A damaged EXIF segment is never read past its end (the sanitizer watches
// every cut of a real one); a cut that loses the directories has no thumbnail.
TEST(K32FileDescribe, CutExifSegmentsAreRefused) {
  const std::string bytes = vmbtest::ReadFile(fs::path(K32FILE_CAMERA_PHOTOS) / "NikonD70.jpg");
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());
  ASSERT_GT(file.size(), 8u);
  // The first APP1 segment after the start of image.
  size_t at = 2;
  // A segment's length counts its own two bytes but not the marker, so the next marker is 2 +
  // length further on: a length of 16 means a step of 18.
  while (at + 4 <= file.size() && !(file[at] == 0xFF && file[at + 1] == 0xE1))
    at += 2 + (size_t(file[at + 2]) << 8 | file[at + 3]);
  ASSERT_LE(at + 4, file.size());
  // Without the two length bytes this is the size of the payload, which starts 4 bytes after the
  // marker.
  const size_t length = (size_t(file[at + 2]) << 8 | file[at + 3]) - 2;
  ASSERT_LE(at + 4 + length, file.size());
  const std::vector<uint8_t> app1(file.begin() + long(at + 4), file.begin() + long(at + 4 + length));
  LONG w = 0, h = 0, components = 0;
  // The uncut segment must work first, or the refusals below would prove nothing.
  ASSERT_TRUE(k32file::ExifThumbnailSize(app1, &w, &h, &components));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  for (size_t n = 0; n < app1.size(); ++n) {
    // Each cut gets its own vector of exactly n bytes, so a read beyond it leaves the allocation,
    // where the sanitizer can see it.
    std::vector<uint8_t> cut(app1.begin(), app1.begin() + long(n));
    const bool found = k32file::ExifThumbnailSize(cut, &w, &h, &components);
    // Only cuts below 64 bytes must fail. A longer one may still hold the directories, so either
    // answer is accepted.
    if (n < 64) {
      EXPECT_FALSE(found) << n;
    }
  }
}
