// The quality of a JPEG file estimated from its quantisation tables, and the
// writer's options for saving a picture again: the source's quality where
// the user has set none.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "JpegQuality.h"
#include "TestBuffers.h"
#include "k32File/k32File.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using k32test::OwnedBuffer;

namespace {

fs::path CameraFile(const char* folder, const char* name) {
  return fs::path(K32FILE_CAMERA_PHOTOS).parent_path() / folder / name;
}

}  // namespace

// Camera files of qualities 70 to 99 with their makers' own tables: the
// estimate lies within 2 of what ImageMagick's `identify -format %Q` says.
TEST(K32FileJpegQuality, CameraFilesEstimateAsTheReferenceToolDoes) {
  struct Case {
    const char* folder;
    const char* name;
    int reference;  // identify -format %Q
  };
  const Case cases[] = {
      {"camera-metadata", "SonyDSC-HX5V-2.jpg", 99},     {"camera-metadata", "NikonD1X.jpg", 98},
      {"camera-metadata", "CanonPowerShotS30-2.jpg", 90}, {"camera-metadata", "HTCDesire.jpg", 93},
      {"camera-metadata", "OlympusFE230-X790.jpg", 94},  {"camera-metadata", "FujiFilmFinePixS1Pro-1.jpg", 70},
      {"camera-exif", "NikonD70.jpg", 85},                {"camera-exif", "CanonEOS450D.jpg", 85},
      {"camera-exif", "AppleiPhone4.jpg", 85},
  };
  for (const Case& c : cases) {
    const int got = kfFileGetJpegQuality(CameraFile(c.folder, c.name).c_str());
    EXPECT_NEAR(got, c.reference, 2) << c.name;
  }
}

// Pictures our writer made at a quality read back as that quality, at the
// ends of the range and on both sides of the scaling's bend at 50; what is
// no JPEG has none.
TEST(K32FileJpegQuality, OurOwnQualitiesReadBackAndOtherFilesHaveNone) {
  const fs::path dir = vmbtest::MakeScratchDir();
  OwnedBuffer colour(k32test::BufferFromPicture(vmbtest::MakeGradient(64, 48, 3, 7)));
  OwnedBuffer grey(k32test::BufferFromPicture(vmbtest::MakeGradient(64, 48, 1, 7)));
  for (const int quality : {1, 10, 49, 50, 51, 75, 94, 99, 100})
    for (const bool isGrey : {false, true}) {
      const fs::path p = dir / ("q" + std::to_string(quality) + (isGrey ? "g" : "c") + ".jpg");
      const KFJPEGOPTIONS options{quality, 2, 1};
      ASSERT_EQ(kfFileWriteBufferJpeg(p.c_str(), KF_FORMAT_JPG, isGrey ? grey.get() : colour.get(), nullptr,
                                      isGrey ? IMGTYPE_GREY8 : IMGTYPE_RGB24, 0, 0, &options, nullptr, nullptr),
                KF_OK);
      EXPECT_EQ(kfFileGetJpegQuality(p.c_str()), quality) << p;
    }
  const fs::path png = dir / "p.png";
  ASSERT_EQ(kfFileWriteBuffer(png.c_str(), KF_FORMAT_PNG, colour.get(), nullptr, IMGTYPE_RGB24, 0, 0, nullptr,
                              nullptr),
            KF_OK);
  vmbtest::WriteFile(dir / "cut.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7));
  for (const fs::path& p : {png, dir / "cut.jpg", dir / "missing.jpg", dir})
    EXPECT_EQ(kfFileGetJpegQuality(p.c_str()), 0) << p;
  EXPECT_EQ(kfFileGetJpegQuality(nullptr), 0);
  // Tables that are not 64 steps give no estimate; steps far beyond any
  // standard table give the lowest quality.
  std::array<uint16_t, 64> coarse;
  coarse.fill(65535);
  EXPECT_EQ(k32file::EstimateJpegQuality({coarse.data(), 63}, {}), 0);
  EXPECT_EQ(k32file::EstimateJpegQuality(coarse, coarse), 1);
}

// Saving again: a JPEG source keeps its own quality while the user has set
// none; a quality the user set wins; a source with no quality of its own
// gets the writer's default. The other options stay the shared file's.
TEST(K32FileJpegQuality, ASourceKeepsItsQualityUnlessTheUserSetOne) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path source = CameraFile("camera-metadata", "OlympusFE230-X790.jpg");
  WritePrivateProfileString("KF_IJPG", "Sample", "1", "kavlo32.ini");
  KFJPEGOPTIONS o{};
  kfFileGetJpegOptionsFor(source.c_str(), &o);
  EXPECT_NEAR(o.nQuality, 94, 2);
  EXPECT_EQ(o.nSample, 1);
  EXPECT_EQ(o.bJfif, 1);

  // Written with those options, the picture is the source's quality again.
  OwnedBuffer picture(k32test::BufferFromPicture(vmbtest::MakeGradient(64, 48, 3, 3)));
  const fs::path saved = dir / "saved.jpg";
  ASSERT_EQ(kfFileWriteBufferJpeg(saved.c_str(), KF_FORMAT_JPG, picture.get(), nullptr, IMGTYPE_RGB24, 0, 0, &o,
                                  nullptr, nullptr),
            KF_OK);
  EXPECT_NEAR(kfFileGetJpegQuality(saved.c_str()), 94, 2);

  kfFileGetJpegOptionsFor((dir / "missing.jpg").c_str(), &o);
  EXPECT_EQ(o.nQuality, 100);
  kfFileGetJpegOptionsFor(nullptr, &o);
  EXPECT_EQ(o.nQuality, 100);

  WritePrivateProfileString("KF_IJPG", "Quality", "60", "kavlo32.ini");
  kfFileGetJpegOptionsFor(source.c_str(), &o);
  EXPECT_EQ(o.nQuality, 60);
}
