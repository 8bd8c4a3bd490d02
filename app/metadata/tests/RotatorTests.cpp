// Rotation and flips of picture files: lossless JPEG turns checked against
// jpegtran, the questions for read-only files, refusals, and the decoding
// path of other formats.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "metadata/ImageRotator.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using namespace metadata;

namespace {

// Turns and flips picture files and checks the results against independent ones: jpegtran and
// djpeg for JPEG, the pixel mapping in Turn for PNG. Prompts plays the user: it logs message and
// library error ids in one list, gives one fixed answer to message boxes, and works through a
// prepared list for the read-only questions. A test hands a Prompts to a CImageRotator, runs it on
// files in a scratch folder, and then checks the logged ids, the return value and the file itself.
struct Prompts : CRotatorPrompts {
  std::vector<UINT> shown;
  std::vector<int> readOnlyAnswers;
  int boxAnswer = IDYES;
  int asked = 0;
  int Message(UINT id, const std::string&, UINT) override {
    shown.push_back(id);
    return boxAnswer;
  }
  void ReportLibraryError(UINT id, const std::string&) override { shown.push_back(id); }
  // Answers are used up in order. One question more than prepared makes at() throw, so an
  // unexpected question fails the test, and an empty list means that none is expected.
  int AskReadOnly(const std::string&) override { return readOnlyAnswers.at(static_cast<size_t>(asked++)); }
};

// The decoded pixels of a JPEG (djpeg, an independent decoder).
std::string Pixels(const fs::path& jpeg) { return exiftest::RunTool({"djpeg", "-pnm", jpeg.string()}); }

// Works out the expected picture by moving pixels one at a time, without the library under test. A
// source pixel (x, y) lands at (nx, ny). For a 7 x 4 picture, kRotate90 gives 4 x 7 and sends (0,
// 0) to (3, 0), the top right corner, while kRotate270 sends it to (0, 6), the bottom left.
vmbtest::Picture Turn(const vmbtest::Picture& p, int mode) {
  // The copy brings the channel count and a pixel buffer of the right size, since a turn keeps the
  // number of pixels. The loop then overwrites the contents.
  vmbtest::Picture out = p;
  const bool swap = mode == kRotate90 || mode == kRotate270;
  out.width = swap ? p.height : p.width;
  out.height = swap ? p.width : p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int nx = x, ny = y;
      switch (mode) {
        case kRotate90: nx = p.height - 1 - y; ny = x; break;
        case kRotate180: nx = p.width - 1 - x; ny = p.height - 1 - y; break;
        case kRotate270: nx = y; ny = p.width - 1 - x; break;
        case kFlipTopToBottom: ny = p.height - 1 - y; break;
        case kMirrorLeftToRight: nx = p.width - 1 - x; break;
      }
      std::copy_n(p.Row(y) + x * p.channels, p.channels, out.Row(ny) + nx * p.channels);
    }
  return out;
}

}  // namespace

TEST(ImageRotator, CameraJpegsTurnLikeJpegtranUprightWithThumbnailTurned) {
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg", "OlympusC720UZ.jpg"}) {
    for (int degrees : {90, 180, 270}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(degrees));
      const fs::path original = exiftest::CopyCameraFile(name, dir);
      const fs::path expected = dir / "expected.jpg";
      int status = -1;
      // With -perfect, jpegtran fails when edge blocks cannot be turned without loss, so status 0
      // shows that an exact turn exists. The metadata is left out because only pixels are compared
      // with this file.
      exiftest::RunTool({"jpegtran", "-rotate", std::to_string(degrees), "-perfect", "-copy", "none", "-outfile",
                         expected.string(), original.string()},
                        &status);
      ASSERT_EQ(status, 0);
      const fs::path p = dir / "turned.jpg";
      fs::copy_file(original, p, fs::copy_options::overwrite_existing);

      // A subject location in the 64 x 48 picture moves with it.
      {
        // The inner block ends this object before the file is opened again below.
        CVmbExifObj exif;
        ASSERT_TRUE(exif.fnIsExifExist(p.c_str(), 0));
        ASSERT_TRUE(exif.fnSetInfo_SubjectLocation(POINT{10, 5}));
        ASSERT_TRUE(exif.fnSaveFile());
      }
      CVmbExifObj before;
      ASSERT_TRUE(before.fnIsExifExist(p.c_str(), 0));
      void* thumbBefore = before.fnGetOrgThumbnailAsDIB();
      ASSERT_NE(thumbBefore, nullptr);
      // A DIB starts with a BITMAPINFOHEADER, whose second and third 32-bit fields are the width
      // and the height. The block is the caller's to free.
      const int tw = static_cast<int>(reinterpret_cast<int32_t*>(thumbBefore)[1]);
      const int th = static_cast<int>(reinterpret_cast<int32_t*>(thumbBefore)[2]);
      std::free(thumbBefore);

      Prompts prompts;
      CImageRotator rotator(prompts);
      EXPECT_EQ(rotator.RotateByDegrees(p.c_str(), degrees, nullptr), 0);
      EXPECT_TRUE(prompts.shown.empty());
      // Decoded pixels are compared and not file bytes, since the expected file carries no
      // metadata.
      EXPECT_EQ(Pixels(p), Pixels(expected));
      // Orientation 1 means upright. Any other value would make viewers turn the already turned
      // picture once more.
      EXPECT_EQ(exiftest::RunTool({"exiv2", "-q", "-K", "Exif.Image.Orientation", "-Pv", p.string()}), "1\n");

      CVmbExifObj after;
      ASSERT_TRUE(after.fnIsExifExist(p.c_str(), 0));
      void* thumb = after.fnGetOrgThumbnailAsDIB();
      ASSERT_NE(thumb, nullptr);
      const bool swapped = degrees != 180;
      EXPECT_EQ(reinterpret_cast<int32_t*>(thumb)[1], swapped ? th : tw);
      EXPECT_EQ(reinterpret_cast<int32_t*>(thumb)[2], swapped ? tw : th);
      std::free(thumb);
      POINT pt{};
      ASSERT_TRUE(after.fnGetInfo_SubjectLocation(pt));
      // The size passed in is that of the picture before the turn. Dividing the degrees by 90
      // gives 1, 2 or 3, which serve as the mode numbers of the three rotations.
      const POINT want = MoveSubjectLocation({10, 5}, 64, 48, degrees / 90);
      EXPECT_EQ(pt.x, want.x);
      EXPECT_EQ(pt.y, want.y);
      // The expected point comes from the library's own function, so one case is also fixed by
      // hand: for (10, 5) in a height of 48, x becomes 48 - 5 = 43 and y becomes 10.
      if (degrees == 90) {
        EXPECT_EQ(pt.x, 43);
        EXPECT_EQ(pt.y, 10);
      }
      EXPECT_EQ(exiftest::ExifTool(p, "ImageSize"), swapped ? "48x64" : "64x48");
    }
  }
}

// A lossless turn keeps every segment of an organised photo (IPTC, XMP,
// the ICC profile, Photoshop resources); the XMP's size and orientation
// follow the turned picture.
TEST(ImageRotator, ALosslessTurnKeepsIptcXmpAndIcc) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const char* name : {"OlympusFE230-X790.jpg", "FujiFilmFinePixS1Pro-1.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path p = dir / name;
    fs::copy_file(carrytest::SegmentsFile(name), p);
    // An uncommon mode, set so that the check at the end can tell whether the turned file kept it.
    fs::permissions(p, fs::perms(0640));
    // The # makes exiftool take 6 as the stored number and not as a description. Starting from a
    // value other than 1 lets the test see it being reset.
    exiftest::RunTool({"exiftool", "-q", "-overwrite_original", "-XMP-tiff:Orientation#=6", p.string()});
    const carrytest::Tags before = exiftest::ExifToolTags(p);
    ASSERT_EQ(carrytest::At(before, "XMP:XMP-tiff:Orientation"), "6");
    Prompts prompts;
    CImageRotator rotator(prompts);
    EXPECT_EQ(rotator.RotateByDegrees(p.c_str(), 90, nullptr), 0);
    EXPECT_TRUE(prompts.shown.empty());
    const carrytest::Tags after = exiftest::ExifToolTags(p);
    carrytest::ExpectSameTags(before, after, true);
    carrytest::ExpectSizeTrue(before, after, "48", "64");
    EXPECT_EQ(carrytest::At(after, "XMP:XMP-tiff:Orientation"), "1");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

TEST(ImageRotator, SubjectLocationMovesWithEachMode) {
  // Worked for the point (100, 50) in a 600 x 400 picture. A clockwise quarter turn gives x = 400
  // - 50 = 350 and y = 100, and the other way gives x = 50 and y = 600 - 100 = 500. Flips change
  // one coordinate only.
  const std::map<int, POINT> want{{kRotate90, {350, 100}},
                                  {kRotate270, {50, 500}},
                                  {kRotate180, {500, 350}},
                                  {kFlipTopToBottom, {100, 350}},
                                  {kMirrorLeftToRight, {500, 50}}};
  for (const auto& [mode, pt] : want) {
    const POINT got = MoveSubjectLocation({100, 50}, 600, 400, mode);
    EXPECT_EQ(got.x, pt.x) << mode;
    EXPECT_EQ(got.y, pt.y) << mode;
  }
}

TEST(ImageRotator, ReadOnlyFilesAreAskedAboutAndRefusalsLeaveFilesAlone) {
  const fs::path dir = vmbtest::MakeScratchDir();
  auto readOnlyCopy = [&](const std::string& name) {
    const fs::path p = dir / name;
    fs::copy_file(exiftest::CameraFile("CanonEOS450D.jpg"), p);
    ::chmod(p.c_str(), 0444);
    return p;
  };
  const fs::path a = readOnlyCopy("a.jpg"), b = readOnlyCopy("b.jpg"), c = readOnlyCopy("c.jpg");
  // Read before the first turn. The three copies have the same bytes, so this one text serves to
  // check all of them.
  const std::string original = vmbtest::ReadFile(a);

  // Yes to all on the first: the second is turned without a question.
  Prompts prompts;
  prompts.readOnlyAnswers = {kAnswerYesToAll};
  CImageRotator rotator(prompts);
  // With multiFile set, the question goes to AskReadOnly, which has the answers for all files.
  // Without it the question goes to Message, as the single file further down shows.
  rotator.multiFile = TRUE;
  EXPECT_EQ(rotator.RotateFile(a.c_str(), kRotate90, nullptr), 0);
  EXPECT_EQ(rotator.RotateFile(b.c_str(), kRotate90, nullptr), 0);
  EXPECT_EQ(prompts.asked, 1);
  EXPECT_NE(vmbtest::ReadFile(a), original);
  EXPECT_NE(vmbtest::ReadFile(b), original);

  // Cancel all stops the caller's loop; No leaves one file alone.
  Prompts cancel;
  cancel.readOnlyAnswers = {kAnswerNo, kAnswerCancelAll};
  CImageRotator second(cancel);
  second.multiFile = TRUE;
  // No counts as a handled file and returns 0.
  EXPECT_EQ(second.RotateFile(c.c_str(), kRotate90, nullptr), 0);
  // Cancel all also returns 0 on the call where it is given, so a caller's loop has to look at
  // lastAnswer to learn of it.
  EXPECT_EQ(second.RotateFile(c.c_str(), kRotate90, nullptr), 0);
  EXPECT_EQ(second.lastAnswer, kAnswerCancelAll);
  // The kept answer is returned at once without a new question, which is why asked stays at 2.
  EXPECT_EQ(second.RotateFile(c.c_str(), kRotate90, nullptr), kAnswerCancelAll);
  EXPECT_EQ(cancel.asked, 2);
  EXPECT_EQ(vmbtest::ReadFile(c), original);

  // A single read-only file answered No.
  Prompts no;
  no.boxAnswer = IDNO;
  CImageRotator single(no);
  // For a single file the box's own answer, IDNO, comes back as the result.
  EXPECT_EQ(single.RotateFile(c.c_str(), kRotate180, nullptr), IDNO);
  EXPECT_EQ(no.shown, std::vector<UINT>{kMsgReadOnlyQuestion});
  EXPECT_EQ(vmbtest::ReadFile(c), original);

  // Files that are never turned, and a multi-image GIF.
  const fs::path gif = dir / "animated.gif";
  fs::copy_file(fs::path(METADATA_TEST_DATA) / "animated.gif", gif);
  const std::string gifBytes = vmbtest::ReadFile(gif);
  Prompts refusals;
  CImageRotator r(refusals);
  // None of these files was created, so the refusal rests on the name alone. The extension is
  // matched in either case, as x.KPX shows.
  for (const char* name : {"x.kfo", "x.tpl", "x.KPX"}) r.RotateFile((dir / name).c_str(), kRotate90, nullptr);
  // Takes away the wait before a file is replaced, which the BMP case below measures with the
  // default setting.
  r.m_nSettleSeconds = 0;
  r.RotateFile(gif.c_str(), kRotate90, nullptr);
  EXPECT_EQ(refusals.shown, (std::vector<UINT>{kMsgKfoRefused, kMsgProjectRefused, kMsgProjectRefused, kMsgSeveralImages}));
  EXPECT_EQ(vmbtest::ReadFile(gif), gifBytes);

  // A damaged JPEG is reported and left whole.
  const fs::path bad = dir / "bad.jpg";
  // The first 200 bytes still begin like a JPEG, but the picture data is missing.
  vmbtest::WriteFile(bad, original.substr(0, 200));
  Prompts damaged;
  CImageRotator d(damaged);
  d.Flip(bad.c_str(), TRUE, nullptr);
  EXPECT_EQ(damaged.shown, std::vector<UINT>{kMsgFlipFailed});
  EXPECT_EQ(vmbtest::ReadFile(bad), original.substr(0, 200));
}

TEST(ImageRotator, OtherFormatsAreDecodedTurnedAndWrittenInTheirFormat) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Unequal sides make a forgotten exchange of width and height show up.
  const vmbtest::Picture picture = vmbtest::MakeGradient(7, 4);
  // Goes through the modes by number, so it covers the five of them only while they are numbered
  // in one unbroken run between these two.
  for (int mode = kRotate90; mode <= kMirrorLeftToRight; ++mode) {
    SCOPED_TRACE(mode);
    // Written afresh for each mode, because the rotator replaces the file in place.
    const fs::path p = vmbtest::WritePicture(dir / "p.png", picture, vmbtest::PictureFormat::Png);
    Prompts prompts;
    CImageRotator rotator(prompts);
    rotator.m_nSettleSeconds = 0;
    EXPECT_EQ(rotator.RotateFile(p.c_str(), mode, nullptr), 0);
    EXPECT_TRUE(prompts.shown.empty()) << (prompts.shown.empty() ? 0 : prompts.shown[0]);
    // PNG stores pixels without loss, so the result must match exactly.
    const vmbtest::Picture got = vmbtest::DecodePng(vmbtest::ReadFile(p));
    const vmbtest::Picture want = Turn(picture, mode);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.pixels, want.pixels);
  }

  // A BMP of 300 x 150 dpi: a quarter turn exchanges the resolutions, a half
  // turn keeps them; the file is replaced no sooner than the next-but-one
  // second after the start.
  HBUF32 buffer = nullptr;
  ASSERT_TRUE(buf32Alloc(&buffer, 24, 8, 6, 0, nullptr));
  const fs::path bmp = dir / "p.bmp";
  ASSERT_EQ(kfFileWriteBuffer(bmp.c_str(), KF_FORMAT_BMP, buffer, nullptr, IMGTYPE_RGB24, 3000000, 1500000,
                              nullptr, nullptr),
            KF_OK);
  buf32Free(buffer);
  auto resolution = [&] {
    HGLOBAL data = kfFileGetFileData(bmp.c_str(), nullptr);
    const auto* info = static_cast<const IMAGEFILEINFO*>(data);
    // Resolutions are in ten-thousandths of a dpi, and adding 5000 rounds to whole dpi. BMP stores
    // whole pixels per metre, so 300 dpi becomes 11811, which reads back as about 299.9994 dpi.
    // Plain division would make that 299.
    const std::pair<LONG, LONG> r{(info->image.nXResolution + 5000) / 10000, (info->image.nYResolution + 5000) / 10000};
    k32FileFreeFileData(data);
    return r;
  };
  Prompts prompts;
  CImageRotator rotator(prompts);
  const std::time_t start = std::time(nullptr);
  rotator.RotateFile(bmp.c_str(), kRotate90, nullptr);
  // Whole seconds are compared, so the real wait can be little more than one second: a start late
  // in second 10 may end at the beginning of second 12.
  EXPECT_GE(std::time(nullptr), start + 2);
  EXPECT_EQ(resolution(), (std::pair<LONG, LONG>{150, 300}));
  rotator.m_nSettleSeconds = 0;
  rotator.RotateFile(bmp.c_str(), kRotate180, nullptr);
  // This half turn works on the file already turned above, so the exchanged pair is the one that
  // must stay.
  EXPECT_EQ(resolution(), (std::pair<LONG, LONG>{150, 300}));
  EXPECT_TRUE(prompts.shown.empty());
}
