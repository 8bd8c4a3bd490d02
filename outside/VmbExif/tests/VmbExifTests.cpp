// The EXIF objects and functions the program's callers use, checked against
// exiftool, and the lossless JPEG transforms.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

using exiftest::RunTool;
namespace fs = std::filesystem;

namespace {

std::string Tag(const fs::path& p, const std::string& tag) {
  std::string out = RunTool({"exiftool", "-s3", "-n", "-" + tag, p.string()});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

fs::path Jpeg(const fs::path& p, int w = 64, int h = 48) {
  return vmbtest::WritePicture(p, vmbtest::MakeGradient(w, h), vmbtest::PictureFormat::Jpeg);
}

uint32_t Le32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

TEST(VmbExif, ObjectReadsWhatExiftoolWrote) {
  fs::path p = Jpeg(vmbtest::MakeScratchDir() / "r.jpg");
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Acme", "-Model=Z 5", "-ExposureTime=0.004",
           "-FNumber=2.8", "-ExposureCompensation=-0.7", "-ExifIFD:Flash#=1", "-DateTimeOriginal=2021:05:06 07:08:09",
           "-ISO=400", "-MeteringMode#=3", "-LightSource#=1", "-SubjectLocation=10 20",
           "-UserComment=A comment", "-ImageDescription=Desc", "-FocalLength=50",
           "-FocalLengthIn35mmFormat=75", "-RelatedSoundFile=DSC00001.WAV", p.string()});
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsExifExist(p.c_str(), flag));
    double d;
    ASSERT_TRUE(o.fnGetInfo_ExposureTime(d));
    EXPECT_DOUBLE_EQ(d, 0.004);
    ASSERT_TRUE(o.fnGetInfo_FNumber(d));
    EXPECT_DOUBLE_EQ(d, 2.8);
    ASSERT_TRUE(o.fnGetInfo_ExposureBias(d));
    EXPECT_NEAR(d, -0.7, 1e-6);
    int on = 0;
    ASSERT_TRUE(o.fnGetInfo_IsFlashOn(on));
    EXPECT_EQ(on, 1);
    SYSTEMTIME t{};
    ASSERT_TRUE(o.fnGetInfo_PictureTakenDate(t));
    EXPECT_EQ(t.wYear, 2021);
    EXPECT_EQ(t.wSecond, 9);
    WORD w;
    ASSERT_TRUE(o.fnGetInfo_ISOSpeedRatings(w));
    EXPECT_EQ(w, 400);
    POINT pt{};
    ASSERT_TRUE(o.fnGetInfo_SubjectLocation(pt));
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);
    std::string s;
    ASSERT_TRUE(o.fnGetInfo_ManufacturerName(s));
    EXPECT_EQ(s, "Acme");
    ASSERT_TRUE(o.fnGetInfo_UserComment(s));
    EXPECT_EQ(s, "A comment");
    ASSERT_TRUE(o.fnGetInfo_ImageDescription(s));
    EXPECT_EQ(s, "Desc");
    ASSERT_TRUE(o.fnGetRelatedAudioFilename(s));
    EXPECT_EQ(s, "DSC00001.WAV");
    ASSERT_TRUE(o.fnGetStr_E35mmFocalLength(s, 1));
    EXPECT_EQ(s, "75 mm");
    const std::pair<int, std::string> strings[] = {
        {1000, "2021/05/06"}, {1001, "07:08:09"}, {1002, "Flash fired"}, {1005, "Spot"},
        {1006, "50.0 mm (75 mm in 35 mm)"}, {1007, "Daylight"}, {1008, "400"}, {1009, "1/250"},
        {1010, "F/2.8"}, {1011, "-0.7 EV"}};
    for (const auto& [id, text] : strings) {
      ASSERT_TRUE(o.fnGetDataString(id, s)) << id;
      EXPECT_EQ(s, text) << id;
    }
    EXPECT_FALSE(o.fnGetDataString(999, s));
  }
  CVmbExifObj none;
  fs::path plain = Jpeg(p.parent_path() / "plain.jpg");
  EXPECT_FALSE(none.fnIsExifExist(plain.c_str(), 1));
  std::string s;
  EXPECT_FALSE(none.fnGetInfo_ManufacturerName(s));
}

TEST(VmbExif, ValuesSetAndDeletedReachTheFile) {
  fs::path p = Jpeg(vmbtest::MakeScratchDir() / "w.jpg");
  const std::string before = vmbtest::ReadFile(p);
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnLoadFile(p.c_str(), 0));
    EXPECT_TRUE(o.fnSetInfo_ExposureTime(1.0 / 125));
    EXPECT_TRUE(o.fnSetInfo_FNumber(5.6));
    EXPECT_TRUE(o.fnSetInfo_ExposureBias(0.3));
    EXPECT_TRUE(o.fnSetInfo_IsFlashOn(1));
    EXPECT_TRUE(o.fnSetInfo_DateTimeOriginal(SYSTEMTIME{2010, 2, 0, 3, 4, 5, 6, 0}));
    EXPECT_TRUE(o.fnSetInfo_ISOSpeedRatings(200));
    EXPECT_TRUE(o.fnSetInfo_MeteringMode(5));
    EXPECT_TRUE(o.fnSetInfo_LightSource(21));
    EXPECT_TRUE(o.fnSetInfo_SubjectLocation(POINT{30, 40}));
    EXPECT_TRUE(o.fnSetInfo_UserComment("Grüße"));
    EXPECT_TRUE(o.fnSetInfo_ImageDescription("Plain"));
    ASSERT_TRUE(o.fnSaveFile());
    EXPECT_TRUE(o.fnDelInfo(37384, EXIF_TAG_ANY));
    EXPECT_TRUE(o.fnDelInfo(270, EXIF_TAG_ANY));
    EXPECT_FALSE(o.fnDelInfo(270, EXIF_TAG_ANY));
    ASSERT_TRUE(o.fnSaveFile());
  }
  EXPECT_EQ(Tag(p, "ExposureTime"), "0.008");
  EXPECT_EQ(Tag(p, "FNumber"), "5.6");
  EXPECT_EQ(Tag(p, "ExposureCompensation"), "0.3");
  EXPECT_EQ(Tag(p, "Flash"), "1");
  EXPECT_EQ(Tag(p, "DateTimeOriginal"), "2010:02:03 04:05:06");
  EXPECT_EQ(Tag(p, "ISO"), "200");
  EXPECT_EQ(Tag(p, "MeteringMode"), "5");
  EXPECT_EQ(Tag(p, "SubjectLocation"), "30 40");
  EXPECT_EQ(Tag(p, "UserComment"), "Grüße");
  EXPECT_EQ(Tag(p, "LightSource"), "");
  EXPECT_EQ(Tag(p, "ImageDescription"), "");
  EXPECT_NEAR(std::stod(Tag(p, "ShutterSpeedValue")), 1.0 / 125, 1e-4);
  CVmbExifObj back;
  ASSERT_TRUE(back.fnIsExifExist(p.c_str(), 1));
  std::string s;
  ASSERT_TRUE(back.fnGetInfo_UserComment(s));
  EXPECT_EQ(s, "Grüße");
}

TEST(VmbExif, ThumbnailsAndVoiceNotesThroughTheObject) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = Jpeg(dir / "t.jpg", 320, 240);
  std::string wav(5000, 'w');
  std::memcpy(wav.data(), "RIFF", 4);
  uint32_t riff = 5000 - 8;
  std::memcpy(wav.data() + 4, &riff, 4);
  vmbtest::WriteFile(dir / "n.wav", wav);
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnLoadFile(p.c_str(), 0));
    EXPECT_EQ(o.fnGetOrgThumbnailAsDIB(), nullptr);
    void* fresh = o.fnGetNewThumbnailAsDIB();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Le32(static_cast<char*>(fresh) + 4), 160u);
    EXPECT_EQ(Le32(static_cast<char*>(fresh) + 8), 120u);
    std::free(fresh);
    EXPECT_TRUE(o.fnSetInfo_ISOSpeedRatings(100));
    EXPECT_EQ(o.fnSetAudioFromFile((dir / "n.wav").c_str()), 0);
    ASSERT_TRUE(o.fnReplaceOrgThumbWithNewThumb(1));
    ASSERT_TRUE(o.fnSaveFile());
  }
  CVmbExifObj o;
  ASSERT_TRUE(o.fnIsThumbnailExist(p.c_str(), 1));
  void* dib = o.fnGetOrgThumbnailAsDIB();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(Le32(dib), 40u);
  EXPECT_EQ(Le32(static_cast<char*>(dib) + 4), 160u);
  std::free(dib);
  ASSERT_TRUE(o.fnIsAudioExist(p.c_str(), 1));
  ASSERT_TRUE(o.fnGetAudioToFile((dir / "out.wav").c_str()));
  EXPECT_EQ(vmbtest::ReadFile(dir / "out.wav"), wav);
  EXPECT_TRUE(o.fnRemoveEmbeddedAudio());
  EXPECT_TRUE(o.fnRemvoeAllExifInfo());
  ASSERT_TRUE(o.fnSaveFile());
  EXPECT_FALSE(o.fnIsExifExist(p.c_str(), 1));
  EXPECT_FALSE(o.fnIsAudioExist(nullptr, 1));
}

TEST(VmbExif, RotationIsLosslessStoresUprightAndCarriesExif) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = Jpeg(dir / "rot.jpg", 64, 48);
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Keep", "-ExifImageWidth=64", "-ExifImageHeight=48",
           "-Orientation#=1", p.string()});
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnLoadFile(p.c_str(), 0));
    ASSERT_TRUE(o.fnReplaceOrgThumbWithNewThumb(1));
    ASSERT_TRUE(o.fnSaveFile());
  }
  ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
  vmbtest::Picture pic = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
  EXPECT_EQ(pic.width, 48);
  EXPECT_EQ(pic.height, 64);
  // The gradient's red grows to the right, green downwards: turned clockwise,
  // red grows downwards and green to the left.
  EXPECT_LT(pic.Row(0)[0], pic.Row(pic.height - 1)[0]);
  EXPECT_GT(pic.Row(0)[1], pic.Row(0)[(pic.width - 1) * 3 + 1]);
  EXPECT_EQ(Tag(p, "Make"), "Keep");
  EXPECT_EQ(Tag(p, "Orientation"), "1");
  EXPECT_EQ(Tag(p, "ExifImageWidth"), "48");
  EXPECT_EQ(Tag(p, "ExifImageHeight"), "64");
  std::string thumb = RunTool({"exiftool", "-b", "-ThumbnailImage", p.string()});
  vmbtest::Picture t = vmbtest::DecodeJpeg(thumb);
  EXPECT_LT(t.width, t.height);

  // A picture the camera stored turned (orientation 6) is made upright first.
  RunTool({"exiftool", "-q", "-overwrite_original", "-Orientation#=6", p.string()});
  ASSERT_TRUE(VmbExif_JpgFlip(p.c_str(), p.c_str(), 0));
  pic = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
  EXPECT_EQ(pic.width, 64);
  EXPECT_EQ(pic.height, 48);
  EXPECT_EQ(Tag(p, "Orientation"), "1");
  EXPECT_FALSE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 45));
  EXPECT_FALSE(VmbExif_JpgRotate((dir / "missing.jpg").c_str(), p.c_str(), 90));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(VmbExif, NamesOfTheLongestLengthAreSavedAndRotated) {
  // 255 bytes, the longest name Linux takes; the files written beside it
  // on the way must fit as well. The folder is the current one, so that the
  // path stays within the 260 bytes of the flat interface.
  const fs::path dir = vmbtest::MakeScratchDir("long");
  const std::string name = std::string(251, 'n') + ".jpg";
  Jpeg(dir / name, 64, 48);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnLoadFile(name.c_str(), 0));
    EXPECT_TRUE(o.fnSetInfo_UserComment("long"));
    EXPECT_TRUE(o.fnSaveFile());
  }
  EXPECT_TRUE(VmbExif_JpgRotate(name.c_str(), name.c_str(), 90));
  fs::current_path(cwd);
  EXPECT_EQ(Tag(dir / name, "UserComment"), "long");
  EXPECT_EQ(vmbtest::DecodeJpeg(vmbtest::ReadFile(dir / name)).width, 48);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A picture whose size is not a whole number of blocks is turned whole: no
// strip is cut off its edges, and its EXIF data comes along.
TEST(VmbExif, RotationOfAPictureWithPartialBlocksKeepsEveryPixel) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = Jpeg(dir / "odd.jpg", 67, 45);
  RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Keep", "-Orientation#=1", p.string()});
  ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
  vmbtest::Picture pic = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
  EXPECT_EQ(pic.width, 45);
  EXPECT_EQ(pic.height, 67);
  EXPECT_LT(pic.Row(0)[0], pic.Row(pic.height - 1)[0]);
  EXPECT_GT(pic.Row(0)[1], pic.Row(0)[(pic.width - 1) * 3 + 1]);
  EXPECT_EQ(Tag(p, "Make"), "Keep");
  EXPECT_EQ(Tag(p, "Orientation"), "1");
  ASSERT_TRUE(VmbExif_JpgFlip(p.c_str(), p.c_str(), 1));
  pic = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
  EXPECT_EQ(pic.width, 45);
  EXPECT_EQ(pic.height, 67);
  EXPECT_EQ(Tag(p, "Make"), "Keep");
}

TEST(VmbExif, PlainJpegFlipsAndRotationsRoundTrip) {
  fs::path dir = vmbtest::MakeScratchDir();
  fs::path p = Jpeg(dir / "plain.jpg", 32, 16);
  const std::string original = vmbtest::ReadFile(p);
  ASSERT_TRUE(VmbExif_JpgFlip(p.c_str(), p.c_str(), 1));
  ASSERT_TRUE(VmbExif_JpgFlip(p.c_str(), p.c_str(), 1));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
  vmbtest::Picture a = vmbtest::DecodeJpeg(original), b = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixels, b.pixels);  // lossless: the same picture again
}

TEST(VmbExif, UpdateExifInfoFollowsTheRewrittenPicture) {
  fs::path p = Jpeg(vmbtest::MakeScratchDir() / "u.jpg", 80, 60);
  RunTool({"exiftool", "-q", "-overwrite_original", "-ExifImageWidth=999", "-ExifImageHeight=999", p.string()});
  int calls = 0;
  auto progress = [](int, void* user) -> BOOL {
    ++*static_cast<int*>(user);
    return TRUE;
  };
  ASSERT_TRUE(VmbExif_UpdateExifInfo(p.c_str(), 1, progress, &calls));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Tag(p, "ExifImageWidth"), "80");
  EXPECT_EQ(Tag(p, "ExifImageHeight"), "60");
  fs::path plain = Jpeg(p.parent_path() / "plain.jpg");
  EXPECT_TRUE(VmbExif_UpdateExifInfo(plain.c_str(), 1, nullptr));
}

TEST(VmbExif, ExtensionsSettingsAndManager) {
  const std::pair<const char*, BOOL> names[] = {{"/a/b.JPG", TRUE}, {"x.jpeg", TRUE}, {"x.Tif", TRUE},
                                                {"x.png", FALSE},   {"/a.jpg/b", FALSE}, {"jpg", FALSE}};
  for (const auto& [name, want] : names) EXPECT_EQ(VmbExif_IsFileWithExifExtension(name), want) << name;

  VmbExif_SetE35mmConvertFactor(4.8);
  EXPECT_DOUBLE_EQ(VmbExif_GetE35mmConvertFactor(), 4.8);
  VmbExif_SetE35mmZoomRange(28, 140);
  double lo, hi;
  VmbExif_GetE35mmZoomRange(lo, hi);
  EXPECT_DOUBLE_EQ(lo, 28);
  EXPECT_DOUBLE_EQ(hi, 140);

  fs::path dir = vmbtest::MakeScratchDir();
  fs::path a = Jpeg(dir / "a.jpg"), b = Jpeg(dir / "b.jpg");
  RunTool({"exiftool", "-q", "-overwrite_original", "-FocalLength=10", a.string()});
  CVmbExifMgr mgr;
  EXPECT_TRUE(mgr.fnAdd(a.c_str()));
  EXPECT_TRUE(mgr.fnAdd(b.c_str()));
  EXPECT_FALSE(mgr.fnAdd((dir / "none.jpg").c_str()));
  ASSERT_EQ(mgr.GetCount(), 2);
  std::string s;
  ASSERT_TRUE(mgr.GetAt(0)->fnGetStr_E35mmFocalLength(s, 0));
  EXPECT_EQ(s, "48 mm");
  double shortest, longest;
  ASSERT_TRUE(mgr.GetAt(0)->fnGetEXInfo_E35mmFocalLength_Range(shortest, longest));
  EXPECT_DOUBLE_EQ(longest, 140);
  for (int i = 0; i < 2; ++i) mgr.GetAt(i)->fnSetInfo_ISOSpeedRatings(static_cast<WORD>(100 * (i + 1)));
  ASSERT_TRUE(mgr.fnSaveAll());
  EXPECT_EQ(Tag(a, "ISO"), "100");
  EXPECT_EQ(Tag(b, "ISO"), "200");
}

TEST(VmbExif, Ifd0OnlyExifCountsAsExifBothWays) {
  fs::path p = Jpeg(vmbtest::MakeScratchDir() / "ifd0.jpg");
  {
    CVmbExifObj o;
    ASSERT_FALSE(o.fnIsExifExist(p.c_str(), 0));
    ASSERT_TRUE(o.fnSetInfo_ImageDescription("Only IFD0"));
    ASSERT_TRUE(o.fnSaveFile());
  }
  for (int flag : {0, 1}) {
    CVmbExifObj o;
    EXPECT_TRUE(o.fnIsExifExist(p.c_str(), flag)) << flag;
    std::string s;
    ASSERT_TRUE(o.fnGetInfo_ImageDescription(s));
    EXPECT_EQ(s, "Only IFD0");
  }
}

// A thumbnail cut short (a few bytes, as a damaged file has it) gives no
// bitmap, and turning the picture makes a new thumbnail from the picture.
TEST(VmbExif, TruncatedThumbnailGivesNoBitmapAndRotationRemakesIt) {
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const std::string& cut : {std::string("\xFF\xD8\xFF", 3), std::string("\xFF\xD8\xFF\xC0\x00\x11", 6)}) {
    SCOPED_TRACE(cut.size());
    const fs::path p = Jpeg(dir / "cut.jpg", 64, 48);
    {
      EXIFHANDLE h = kExifLoadFile(p.c_str());
      ASSERT_TRUE(h);
      EXIFBLOCK b{reinterpret_cast<unsigned char*>(const_cast<char*>(cut.data())), static_cast<uint32_t>(cut.size())};
      ASSERT_EQ(kExifSetThumbnailData(h, &b), 0);
      ASSERT_EQ(kExifSaveFile(h, p.c_str()), 0);
      kExifDestroy(h);
    }
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsThumbnailExist(p.c_str(), 1));
    EXPECT_EQ(o.fnGetOrgThumbnailAsDIB(), nullptr);
    o.fnFree();
    ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
    ASSERT_TRUE(o.fnIsThumbnailExist(p.c_str(), 1));
    void* dib = o.fnGetOrgThumbnailAsDIB();
    ASSERT_NE(dib, nullptr);
    EXPECT_LT(Le32(static_cast<char*>(dib) + 4), Le32(static_cast<char*>(dib) + 8));  // upright: taller than wide
    std::free(dib);
    o.fnFree();
    EXPECT_TRUE(VmbExif_UpdateExifInfo(p.c_str(), 1, nullptr));
  }
}

// Lossless rotation rewrites the EXIF segment through the same path as any
// edit: every maker-note tag of real camera files reads the same afterwards.
TEST(VmbExif, RotationKeepsCameraMakerNotes) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg", "OlympusC720UZ.jpg", "CasioEXZ3.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path p = exiftest::CopyCameraFile(name, dir);
    const auto before = exiftest::ExifToolTags(p);
    ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
    const auto after = exiftest::ExifToolTags(p);
    const int notes = exiftest::ExpectMakerNotesKept(before, after);
    EXPECT_GT(notes, 0);
    EXPECT_EQ(after.at("EXIF:IFD0:Orientation"), "1");
  }
}

// A camera's embedded thumbnail turns with the picture, and the sizes the EXIF
// data states stay true: the Exif IFD's pixel size and IFD1's own width and
// height where a writer put them there.
TEST(VmbExif, RotationTurnsTheEmbeddedThumbnailWithThePicture) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir();
  // Thumbnails as cameras write them: 4:2:2, 160 x 120 or 120 x 160, not a
  // whole number of blocks in each direction.
  const fs::path thumbFile = dir / "thumb.jpg";
  struct Case {
    int width, height;      // stored picture
    int orientation;        // its tag
    int angle;              // the turn asked for
    int outWidth, outHeight;
  };
  for (const Case& c : {Case{96, 128, 1, 90, 128, 96}, Case{128, 96, 1, 270, 96, 128}, Case{128, 96, 6, 90, 128, 96},
                        Case{96, 128, 1, 180, 96, 128}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation << " " << c.angle);
    const bool portrait = c.height > c.width;
    const vmbtest::Picture thumb = vmbtest::MakeGradient(portrait ? 120 : 160, portrait ? 160 : 120);
    vmbtest::WriteFile(thumbFile, vmbtest::EncodeJpeg(thumb, 90));
    const fs::path p = Jpeg(dir / "cam.jpg", c.width, c.height);
    RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Cam", "-ExifImageWidth=" + std::to_string(c.width),
             "-ExifImageHeight=" + std::to_string(c.height), "-Orientation#=" + std::to_string(c.orientation),
             "-ThumbnailImage<=" + thumbFile.string(), "-IFD1:ImageWidth=" + std::to_string(thumb.width),
             "-IFD1:ImageHeight=" + std::to_string(thumb.height), p.string()});
    ASSERT_EQ(Tag(p, "IFD1:ImageWidth"), std::to_string(thumb.width));
    ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), c.angle));
    const vmbtest::Picture pic = vmbtest::DecodeJpeg(vmbtest::ReadFile(p));
    EXPECT_EQ(pic.width, c.outWidth);
    EXPECT_EQ(pic.height, c.outHeight);
    EXPECT_EQ(Tag(p, "Orientation"), "1");
    EXPECT_EQ(Tag(p, "ExifImageWidth"), std::to_string(pic.width));
    EXPECT_EQ(Tag(p, "ExifImageHeight"), std::to_string(pic.height));
    const vmbtest::Picture t = vmbtest::DecodeJpeg(RunTool({"exiftool", "-b", "-ThumbnailImage", p.string()}));
    ASSERT_GT(t.width, 0);
    // The thumbnail has the picture's shape and its whole content (a turn
    // that trims edge blocks would cut it).
    EXPECT_EQ(t.width > t.height, pic.width > pic.height);
    EXPECT_EQ(std::max(t.width, t.height), 160);
    EXPECT_EQ(std::min(t.width, t.height), 120);
    EXPECT_EQ(Tag(p, "IFD1:ImageWidth"), std::to_string(t.width));
    EXPECT_EQ(Tag(p, "IFD1:ImageHeight"), std::to_string(t.height));
    // Both turned the same way: the picture's and the thumbnail's corner
    // that holds the gradient's top-left end (least red and green) agree.
    auto darkest = [](const vmbtest::Picture& q) {
      int best = 0, sum = 1 << 30;
      const int xs[4] = {1, q.width - 2, 1, q.width - 2}, ys[4] = {1, 1, q.height - 2, q.height - 2};
      for (int k = 0; k < 4; ++k) {
        const uint8_t* px = q.Row(ys[k]) + xs[k] * 3;
        if (px[0] + px[1] < sum) sum = px[0] + px[1], best = k;
      }
      return best;
    };
    EXPECT_EQ(darkest(t), darkest(pic));
  }
}

// The 35 mm equivalent without the camera's own figure: from the sensor's
// size, which the focal plane resolution and the picture's size give.
TEST(VmbExif, ThirtyFiveMillimetreFiguresFromTheSensorSize) {
  const struct {
    double xRes, yRes;
    int unit;
    double width, height, factor;
  } sensors[] = {
      {4865.603645, 4876.712329, 2, 4272, 2848, 1.6156},  // an APS-C camera, in inches
      {2000, 2000, 3, 7200, 4800, 1.0},                    // 36 x 24 mm, in centimetres
      {200, 0, 4, 7200, 0, 1.0},                           // no height: taken as 3:2
      {4000, 4000, 1, 4000, 3000, 0},                      // "no unit" gives no size
      {0, 0, 2, 4000, 3000, 0},
      {4000, 4000, 2, 0, 3000, 0},
  };
  for (const auto& c : sensors)
    EXPECT_NEAR(VmbExif_FocalPlaneCropFactor(c.xRes, c.yRes, c.unit, c.width, c.height), c.factor, 0.001)
        << c.xRes << " " << c.unit << " " << c.width;

  VmbExif_SetE35mmConvertFactor(1.0);
  VmbExif_SetE35mmZoomRange(35, 105);
  const fs::path dir = vmbtest::MakeScratchDir("35mm");
  // A real camera file with the sensor's figures and no 35 mm tag: 100 mm
  // on the sensor is 162 mm, whatever factor the caller passes.
  const fs::path canon = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  CVmbExifObj camera;
  ASSERT_TRUE(camera.fnIsExifExist(canon.c_str(), 1));
  std::string s;
  ASSERT_TRUE(camera.fnGetStr_E35mmFocalLength(s, 1));
  EXPECT_EQ(s, "162 mm");
  double shortest = 0, longest = 0;
  ASSERT_TRUE(camera.fnGetEXInfo_E35mmFocalLength_Range(shortest, longest));
  EXPECT_LE(shortest, 35);
  EXPECT_EQ(longest, 162) << "the picture's own focal length lies on the scale, in whole millimetres";
  camera.fnFree();

  // The lens's focal range (tag 42034) gives the scale, in 35 mm terms.
  const fs::path lens = Jpeg(dir / "lens.jpg");
  RunTool({"exiftool", "-q", "-overwrite_original", "-FocalLength=50", "-FocalLengthIn35mmFormat=80",
           "-LensInfo=17 85 4 5.6", lens.string()});
  CVmbExifObj zoom;
  ASSERT_TRUE(zoom.fnIsExifExist(lens.c_str(), 1));
  ASSERT_TRUE(zoom.fnGetEXInfo_E35mmFocalLength_Range(shortest, longest));
  EXPECT_NEAR(shortest, 27.2, 0.01);
  EXPECT_NEAR(longest, 136, 0.01);
  zoom.fnFree();
}

namespace {

// The tags a description save is meant to change: the captions, the IPTC
// digest that follows the record, the file's own facts, and where the
// thumbnail lies in the EXIF data (its bytes are compared).
bool CaptionMayChange(const std::string& key) {
  for (const char* group : {"File:", "Composite:", "ExifTool:"})
    if (key.rfind(group, 0) == 0) return true;
  for (const char* tag : {"EXIF:ExifIFD:UserComment", "EXIF:IFD0:ImageDescription", "XMP:XMP-dc:Description",
                          "IPTC:Caption-Abstract", "Photoshop:IPTCDigest", "EXIF:IFD1:ThumbnailOffset"})
    if (key == tag) return true;
  return false;
}

std::string TagAt(const std::map<std::string, std::string>& tags, const std::string& key) {
  const auto found = tags.find(key);
  return found == tags.end() ? "<missing>" : found->second;
}

fs::path WholeCopy(const std::string& name, const fs::path& dir) {
  const fs::path to = dir / name;
  fs::copy_file(exiftest::WholeCameraFile(name), to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  return to;
}

}  // namespace

// A description saved into a camera photo goes into each caption the photo
// holds (EXIF, XMP, IPTC), all the same text, and every other tag stays byte
// for byte: a maker note whose last value runs into the user comment after
// it still reads what it read, and the IPTC digest matches the new record.
TEST(VmbExif, ADescriptionSaveChangesTheCaptionsAndNothingElse) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir("caption");
  const std::string text = "Kyra & the blue dress <2>";
  for (const char* name : {"NikonD1X.jpg", "CanonEOS7D.jpg", "SonyDSC-HX5V-2.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path p = WholeCopy(name, dir);
    const auto before = exiftest::ExifToolTagBytes(p);
    {
      CVmbExifObj o;
      ASSERT_TRUE(o.fnIsExifExist(p.c_str(), 0));
      EXPECT_TRUE(o.fnSetInfo_Description(text));
      ASSERT_TRUE(o.fnSaveFile());
    }
    const auto after = exiftest::ExifToolTagBytes(p);
    for (const auto& [key, value] : before) {
      if (CaptionMayChange(key)) continue;
      const auto found = after.find(key);
      if (found == after.end()) ADD_FAILURE() << key << " is gone (was " << value.substr(0, 80) << ")";
      else EXPECT_EQ(found->second, value) << key;
    }
    for (const auto& [key, value] : after)
      if (!CaptionMayChange(key) && !before.count(key)) ADD_FAILURE() << key << " appeared: " << value;
    EXPECT_EQ(Tag(p, "UserComment"), text);
    EXPECT_EQ(Tag(p, "IFD0:ImageDescription"), text);
    for (const auto& [key, tag] : {std::pair{"XMP:XMP-dc:Description", "XMP-dc:Description"},
                                   {"IPTC:Caption-Abstract", "IPTC:Caption-Abstract"}})
      if (before.count(key)) EXPECT_EQ(Tag(p, tag), text) << tag;
    if (before.count("Photoshop:IPTCDigest"))
      EXPECT_EQ(Tag(p, "CurrentIPTCDigest"), Tag(p, "Photoshop:IPTCDigest")) << "the IPTC digest follows the record";
  }
}

// The Canon's XMP and IPTC captions take a text beyond Latin-1 too (its IPTC
// record, Latin-1 so far, becomes UTF-8 with its other texts converted), and
// an empty description takes every caption away. A photo whose EXIF holds no
// description gives the XMP one, else the IPTC one.
TEST(VmbExif, CaptionsBeyondLatin1EmptyAndReadBack) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir("caption2");
  const fs::path p = WholeCopy("CanonEOS7D.jpg", dir);
  const std::string copyright = Tag(p, "IPTC:CopyrightNotice");
  ASSERT_EQ(copyright, "\xC2\xA9 Peter Bemmann");
  const std::string text = "Kyra im Kleid f\xC3\xBCr 5 \xE2\x82\xAC";
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsExifExist(p.c_str(), 0));
    EXPECT_TRUE(o.fnSetInfo_Description(text));
    ASSERT_TRUE(o.fnSaveFile());
  }
  EXPECT_EQ(Tag(p, "UserComment"), text);
  EXPECT_EQ(Tag(p, "IFD0:ImageDescription"), "") << "a non-ASCII text leaves no older image description";
  EXPECT_EQ(Tag(p, "XMP-dc:Description"), text);
  EXPECT_EQ(Tag(p, "IPTC:Caption-Abstract"), text);
  EXPECT_EQ(Tag(p, "IPTC:CopyrightNotice"), copyright);
  EXPECT_EQ(Tag(p, "CurrentIPTCDigest"), Tag(p, "Photoshop:IPTCDigest"));

  // Read back where EXIF holds none: XMP first, then IPTC.
  RunTool({"exiftool", "-q", "-overwrite_original", "-EXIF:UserComment=", "-EXIF:ImageDescription=", p.string()});
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsExifExist(p.c_str(), 1));
    std::string read;
    EXPECT_FALSE(o.fnGetInfo_UserComment(read));
    ASSERT_TRUE(o.fnGetInfo_XmpIptcCaption(read));
    EXPECT_EQ(read, text);
  }
  RunTool({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Nur IPTC", "-XMP-dc:Description=",
           p.string()});
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsExifExist(p.c_str(), 1));
    std::string read;
    ASSERT_TRUE(o.fnGetInfo_XmpIptcCaption(read));
    EXPECT_EQ(read, "Nur IPTC");
  }

  const fs::path q = WholeCopy("CanonEOS7D.jpg", vmbtest::MakeScratchDir("caption3"));
  {
    CVmbExifObj o;
    ASSERT_TRUE(o.fnIsExifExist(q.c_str(), 0));
    EXPECT_TRUE(o.fnSetInfo_Description(""));
    ASSERT_TRUE(o.fnSaveFile());
  }
  for (const char* tag : {"IFD0:ImageDescription", "UserComment", "XMP-dc:Description", "IPTC:Caption-Abstract"})
    EXPECT_EQ(Tag(q, tag), "") << tag;
  EXPECT_EQ(Tag(q, "IPTC:Headline"), "Titel - Kyra");
}

// A CMYK JPEG (Adobe YCCK, its ICC profile over several segments) turns: it
// stays CMYK at its size turned, its inks where the turn puts them, and its
// profile and other segments come along.
TEST(VmbExif, ACmykPictureTurnsInItsOwnColours) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir("cmyk");
  const fs::path p = WholeCopy("CmykMultipleIcc.jpg", dir);
  const auto before = exiftest::ExifToolTagBytes(p);
  ASSERT_EQ(before.at("File:ColorComponents"), "4");
  ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
  const auto after = exiftest::ExifToolTagBytes(p);
  EXPECT_EQ(after.at("File:ColorComponents"), "4");
  EXPECT_EQ(TagAt(after, "APP14:ColorTransform"), TagAt(before, "APP14:ColorTransform"));
  int icc = 0;
  for (const auto& [key, value] : before)
    if (key.rfind("ICC_Profile:", 0) == 0) {
      ++icc;
      EXPECT_EQ(TagAt(after, key), value) << key;
    }
  EXPECT_GT(icc, 10);
  // Its inks, turned back, match the source's (ImageMagick reads both).
  const fs::path back = dir / "back.tif";
  RunTool({"convert", p.string(), "-rotate", "-90", back.string()});
  // compare reports on its error stream: "absolute (normalised)".
  const std::string diff = RunTool({"sh", "-c", "compare -metric RMSE \"$0\" \"$1\" null: 2>&1",
                                    exiftest::WholeCameraFile("CmykMultipleIcc.jpg").string(), back.string()});
  const size_t open = diff.find('(');
  ASSERT_NE(open, std::string::npos) << diff;
  EXPECT_LT(std::atof(diff.c_str() + open + 1), 0.03) << diff;
}

// A CMYK JPEG whose size is a whole number of blocks turns on its
// coefficients as an RGB one does, Adobe's YCCK and plain inverted CMYK
// alike: a turn reads pixel for pixel as jpegtran's lossless one, and four
// turns give the picture back unchanged.
TEST(VmbExif, AWholeBlockCmykPictureTurnsLosslessly) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path dir = vmbtest::MakeScratchDir("cmykblocks");
  vmbtest::WriteFile(dir / "cmyk.jpg", vmbtest::EncodeCmykJpeg(vmbtest::MakeGradient(48, 32, 4, 3)));
  RunTool({"sh", "-c", "jpegtran -copy all -crop 128x128+0+0 \"$0\" > \"$1\"",
           exiftest::WholeCameraFile("CmykMultipleIcc.jpg").string(), (dir / "ycck.jpg").string()});
  // Pixels that differ between two JPEG files, as ImageMagick decodes them
  // (compare reports on its error stream, warnings after the count); -1
  // when it reports no count.
  const auto differing = [](const fs::path& a, const fs::path& b) {
    const std::string out =
        RunTool({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", a.string(), b.string()});
    char* end = nullptr;
    const long count = std::strtol(out.c_str(), &end, 10);
    return end == out.c_str() ? -1L : count;
  };
  for (const auto& [name, transform] : {std::pair{"cmyk.jpg", "0"}, std::pair{"ycck.jpg", "2"}}) {
    SCOPED_TRACE(name);
    const fs::path source = dir / name;
    ASSERT_EQ(Tag(source, "ColorComponents"), "4");
    ASSERT_EQ(Tag(source, "APP14:ColorTransform"), transform);
    const fs::path p = dir / (std::string("turned-") + name), lossless = dir / (std::string("jpegtran-") + name);
    fs::copy_file(source, p);
    RunTool({"sh", "-c", "jpegtran -copy all -perfect -rotate 90 \"$0\" > \"$1\"", source.string(), lossless.string()});
    ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
    EXPECT_EQ(Tag(p, "ColorComponents"), "4");
    EXPECT_EQ(Tag(p, "APP14:ColorTransform"), transform);
    EXPECT_EQ(differing(p, lossless), 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(VmbExif_JpgRotate(p.c_str(), p.c_str(), 90));
    EXPECT_EQ(differing(p, source), 0);
  }
}
