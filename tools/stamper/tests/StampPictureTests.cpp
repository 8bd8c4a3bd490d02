// A camera photo read, stamped and written back: the stamp is in the
// pixels, the EXIF data is still there, and refused kinds are refused.

#include <gtest/gtest.h>

#include <filesystem>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "platform/ui/Dib.h"
#include "stamper/StampBurn.h"
#include "stamper/StampPicture.h"
#include "testing/TestEnvironment.h"

using namespace stamper;
namespace fs = std::filesystem;

TEST(StampPicture, CameraPhotoKeepsItsExifAndTakesTheStamp) {
  const fs::path photo = vmbtest::MakeScratchDir("stamp") / "photo.jpg";
  fs::copy_file(fs::path(VMB_CAMERA_EXIF_DIR) / "CanonEOS450D.jpg", photo);
  fs::permissions(photo, fs::perms(0644));
  std::string make;
  {
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnIsExifExist(photo.c_str(), 1));
    ASSERT_TRUE(exif.fnGetInfo_ManufacturerName(make));
  }
  CStampPicture picture;
  ASSERT_EQ(picture.Load(photo.string()), PictureError::kNone);
  TextBlock white;
  white.width = 20;
  white.height = 10;
  white.rgb.assign(20 * 10 * 3, 255);
  ASSERT_TRUE(BurnTextBlock(picture.Dib(), white, 5, 5, false, {255, 255, 255}));
  ASSERT_EQ(picture.Save(photo.string()), PictureError::kNone);

  CStampPicture again;
  ASSERT_EQ(again.Load(photo.string()), PictureError::kNone);
  platform::ui::DibPixels px;
  ASSERT_TRUE(platform::ui::DecodePackedDib(again.Dib(), px));
  const size_t at = (size_t(10) * size_t(px.width) + 15) * 4;  // inside the block, after JPEG
  EXPECT_GT(px.rgba[at], 230);
  EXPECT_GT(px.rgba[at + 1], 230);
  CVmbExifObj exif;
  ASSERT_TRUE(exif.fnIsExifExist(photo.c_str(), 1));
  std::string makeAfter;
  ASSERT_TRUE(exif.fnGetInfo_ManufacturerName(makeAfter));
  EXPECT_EQ(makeAfter, make);
  // exiftool reads the same maker from the stamped file.
  if (fs::exists("/usr/bin/exiftool")) {
    const std::vector<std::string> argv = {"exiftool", "-q", "-if", "$Make eq '" + make + "'", "-p", "$Make",
                                           photo.string()};
    HANDLE process = platform::SpawnProcess(argv);
    ASSERT_NE(process, nullptr);
    WaitForSingleObject(process, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    EXPECT_EQ(code, 0u);
  }
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(photo.parent_path()), fs::directory_iterator()), 1);
}

// A stamped photo an organiser worked on keeps its IPTC, XMP, ICC profile
// and Photoshop resources: every tag exiftool reads but the thumbnails.
TEST(StampPicture, OrganisedPhotoKeepsEveryTag) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path photo = vmbtest::MakeScratchDir("stamp") / "photo.jpg";
  fs::copy_file(carrytest::SegmentsFile("OlympusFE230-X790.jpg"), photo);
  fs::permissions(photo, fs::perms(0640));
  const carrytest::Tags before = exiftest::ExifToolTags(photo);
  CStampPicture picture;
  ASSERT_EQ(picture.Load(photo.string()), PictureError::kNone);
  ASSERT_EQ(picture.Save(photo.string()), PictureError::kNone);
  const carrytest::Tags after = exiftest::ExifToolTags(photo);
  carrytest::ExpectSameTags(before, after, false);
  EXPECT_EQ(carrytest::At(after, "XMP:XMP-tiff:ImageWidth"), "64");
}

// A photo whose EXIF data no reader can interpret keeps its EXIF segment
// byte for byte: the stamp, which writes the photo's own JPEG format, has
// nothing to ask before it saves.
TEST(StampPicture, UnreadableExifStaysAsItWas) {
  const fs::path photo = vmbtest::MakeScratchDir("stamp") / "broken.jpg";
  ASSERT_FALSE(exiftest::CopyWithUnreadableExif("CanonEOS450D.jpg", photo).empty());
  const std::string exif = exiftest::Segments(vmbtest::ReadFile(photo))[0].payload;
  ASSERT_EQ(exif.substr(0, 4), "Exif");
  CStampPicture picture;
  ASSERT_EQ(picture.Load(photo.string()), PictureError::kNone);
  ASSERT_EQ(picture.Save(photo.string()), PictureError::kNone);
  bool found = false;
  for (const auto& s : exiftest::Segments(vmbtest::ReadFile(photo)))
    if (s.marker == 0xE1 && s.payload.rfind("Exif", 0) == 0) found = s.payload == exif;
  EXPECT_TRUE(found);
}

TEST(StampPicture, RefusedAndUnreadableFiles) {
  const fs::path dir = vmbtest::MakeScratchDir("refused");
  vmbtest::WriteFile(dir / "notes.txt", "not a picture");
  CStampPicture p;
  EXPECT_NE(p.Load((dir / "notes.txt").string()), PictureError::kNone);
  EXPECT_EQ(p.Load((dir / "missing.jpg").string()), PictureError::kNoFileData);
  EXPECT_FALSE(p.Loaded());
  EXPECT_EQ(p.Save((dir / "out.jpg").string()), PictureError::kNotWritten);
}
