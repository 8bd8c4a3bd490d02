#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "k32videotest/VideoMaker.h"
#include "VmbExif/VmbExif.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailMaker.h"
#include "platform/ui/Dib.h"
#include "testing/HugePictures.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = BROWSER_TEST_DATA;

platform::ui::DibInfo Info(const std::vector<uint8_t>& dib) {
  platform::ui::DibInfo info;
  EXPECT_TRUE(platform::ui::ParseDibHeader(dib, info));
  return info;
}

// The colour at (x, y), counted from the top, of a 24-bit DIB.
std::array<int, 3> Pixel(const std::vector<uint8_t>& dib, int x, int y) {
  const auto info = Info(dib);
  const auto row = platform::ui::DibRow(dib, info, y);
  const size_t at = static_cast<size_t>(x) * 3;
  return {row[at + 2], row[at + 1], row[at]};  // red, green, blue
}

CThumbnailLoader::Made Seeded(const BROWSERITEM& item) {
  CThumbnailLoader::Made made;
  made.flags = item.dwFlags;
  made.kind = item.nKind;
  return made;
}

BROWSERITEM Picture(const char* name) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::snprintf(item.szName, sizeof(item.szName), "%s", name);
  item.nKind = BI_KIND_IMAGE;
  return item;
}

}  // namespace

TEST(ThumbnailMakerTest, ExifThumbnailIsUsedWhenItIsLargeEnoughForTheCell) {
  const fs::path dir = vmbtest::MakeScratchDir("exif");
  const fs::path file = dir / "canon.jpg";
  fs::copy_file(kData / "CanonEOS450D.jpg", file);
  // The camera's 160 x 120 thumbnail, as the EXIF library hands it out.
  std::vector<uint8_t> embedded;
  {
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnIsExifExist(file.c_str(), 1));
    void* dib = exif.fnGetOrgThumbnailAsDIB();
    ASSERT_NE(dib, nullptr);
    size_t length = 0;
    ASSERT_TRUE(platform::ui::PackedDibLength(static_cast<uint8_t*>(dib), length));
    embedded.assign(static_cast<uint8_t*>(dib), static_cast<uint8_t*>(dib) + length);
    std::free(dib);
  }
  const BROWSERITEM item = Picture("canon.jpg");
  struct Case {
    bool useExif;
    int cellWidth, cellHeight;
    bool fromExif;
  };
  for (const Case& c : {Case{true, 80, 60, true}, Case{true, 160, 100, true}, Case{true, 200, 150, false},
                        Case{false, 80, 60, false}}) {
    SCOPED_TRACE(testing::Message() << c.useExif << " " << c.cellWidth << "x" << c.cellHeight);
    CThumbnailMaker maker(CThumbnailMaker::Settings{c.useExif});
    CThumbnailLoader::Made made = Seeded(item);
    ASSERT_TRUE(maker.Create(file.string(), {c.cellWidth, c.cellHeight}, nullptr, &made));
    // The thumbnail has the picture's proportions (64 x 48) and fills the cell.
    const ThumbSize fit = FitToCell({64, 48}, {c.cellWidth, c.cellHeight});
    EXPECT_EQ(Info(made.dib).width, fit.width);
    EXPECT_EQ(Info(made.dib).height, fit.height);
    EXPECT_EQ(Info(made.dib).bitCount, 24);
    EXPECT_EQ(made.width, 64);
    EXPECT_EQ(made.height, 48);
    EXPECT_EQ(made.flags & (BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID), DWORD{BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID});
    SYSTEMTIME taken{};
    ASSERT_TRUE(FileTimeToSystemTime(&made.taken, &taken));
    EXPECT_EQ(taken.wYear, 2008);
    EXPECT_EQ(taken.wHour, 13);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(CThumbnailMaker::ResampleDib(embedded, fit.width, fit.height, &expected));
    EXPECT_EQ(made.dib == expected, c.fromExif);
  }
}

TEST(ThumbnailMakerTest, DecodedPicturesFitTheCellTheRightWayUp) {
  const fs::path dir = vmbtest::MakeScratchDir("decode");
  struct Case {
    int width, height, cellWidth, cellHeight, outWidth, outHeight;
  };
  for (const Case& c : {Case{1200, 900, 96, 96, 96, 72}, Case{900, 1200, 96, 96, 72, 96},
                        Case{40, 30, 96, 96, 96, 72},  // smaller pictures are scaled up
                        Case{3000, 10, 120, 90, 120, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const fs::path file = dir / ("p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
    vmbtest::WritePicture(file, vmbtest::MakeGradient(c.width, c.height), vmbtest::PictureFormat::Jpeg);
    CThumbnailLoader::Made made;
    ASSERT_TRUE(CThumbnailMaker::DecodeThumbnail(file.string(), c.cellWidth, c.cellHeight, nullptr, &made));
    EXPECT_EQ(Info(made.dib).width, c.outWidth);
    EXPECT_EQ(Info(made.dib).height, c.outHeight);
    EXPECT_EQ(made.width, c.width);
    EXPECT_EQ(made.height, c.height);
    EXPECT_EQ(made.bitCount, 24);
    if (c.outHeight < 8) continue;
    // Red grows to the right and green downwards in the source.
    const auto topLeft = Pixel(made.dib, 1, 1);
    const auto bottomRight = Pixel(made.dib, c.outWidth - 2, c.outHeight - 2);
    EXPECT_LT(topLeft[0] + 100, bottomRight[0]);
    EXPECT_LT(topLeft[1] + 100, bottomRight[1]);
  }
}

TEST(ThumbnailMakerTest, A255ByteNameGetsItsThumbnail) {
  // The folder and the longest name a file system allows: more than the
  // readers' path records hold.
  const fs::path file = vmbtest::MakeScratchDir("longname") / (std::string(251, 'L') + ".jpg");
  ASSERT_GE(file.string().size(), 260u);
  vmbtest::WritePicture(file, vmbtest::MakeGradient(120, 90), vmbtest::PictureFormat::Jpeg);
  CThumbnailMaker maker;
  BROWSERITEM item = Picture("long");
  CThumbnailLoader::Made made = Seeded(item);
  ASSERT_TRUE(maker.Create(file.string(), {96, 96}, nullptr, &made));
  EXPECT_EQ(Info(made.dib).width, 96);
  EXPECT_EQ(made.width, 120);
}

TEST(ThumbnailMakerTest, DamagedFilesGiveNoThumbnailAndNoCrash) {
  const fs::path dir = vmbtest::MakeScratchDir("damaged");
  const std::string jpeg = vmbtest::EncodeJpeg(vmbtest::MakeGradient(640, 480));
  std::string badExif = vmbtest::ReadFile(kData / "FujiFilmFinePixA303.jpg");
  // The EXIF segment's thumbnail length runs far past the file.
  for (size_t i = 0; i + 4 < badExif.size() && i < 2000; ++i) {
    if (static_cast<uint8_t>(badExif[i]) == 0x02 && static_cast<uint8_t>(badExif[i + 1]) == 0x02) {
      badExif[i + 8] = '\x7f';
      badExif[i + 9] = '\x7f';
    }
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty.jpg", ""},
      {"cut.jpg", jpeg.substr(0, 300)},
      {"noise.jpg", std::string(5000, '\xA5')},
      {"header-only.jpg", jpeg.substr(0, 2) + std::string(64, '\xFF')},
      {"fuji-damaged.jpg", badExif},
      {"png-named.jpg", vmbtest::EncodePng(vmbtest::MakeGradient(8, 8))},
  };
  CThumbnailMaker maker;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    vmbtest::WriteFile(file, c.bytes);
    const BROWSERITEM item = Picture(c.name);
    CThumbnailLoader::Made made = Seeded(item);
    if (maker.Create(file.string(), {96, 96}, nullptr, &made)) {
      // Whatever could be read must be a whole, valid thumbnail.
      platform::ui::DibInfo info;
      EXPECT_TRUE(platform::ui::ParseDibHeader(made.dib, info));
    } else {
      EXPECT_TRUE(made.dib.empty());
    }
  }
  // A name without an extension is never given a thumbnail (and is final).
  vmbtest::WriteFile(dir / "README", jpeg);
  const BROWSERITEM plain = Picture("README");
  CThumbnailLoader::Made made = Seeded(plain);
  EXPECT_TRUE(maker.Create((dir / "README").string(), {96, 96}, nullptr, &made));
  EXPECT_TRUE(made.dib.empty());
}

// Files of a few kilobytes claiming 30000 x 30000 pixels: a baseline JPEG
// picture is decoded at an eighth into its thumbnail; one that cannot be
// read within the readers' bound is made once, as no thumbnail (its item
// keeps the placeholder), with its size known. Neither takes more than the
// eighth's buffer.
TEST(ThumbnailMakerTest, PicturesPastTheReadersBoundGetThePlaceholder) {
  const fs::path dir = vmbtest::MakeScratchDir("huge");
  constexpr int kSide = 30000;
  const struct {
    const char* name;
    std::string bytes;
    bool thumbnail;
  } cases[] = {
      {"huge.jpg", vmbtest::ClaimedJpeg(kSide, kSide), true},
      {"progressive.jpg", vmbtest::ClaimedJpeg(kSide, kSide, true), false},
      {"huge.png", vmbtest::ClaimedPng(kSide, kSide), false},
  };
  CThumbnailMaker maker;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vmbtest::WriteFile(dir / c.name, c.bytes);
    CThumbnailLoader::Made made = Seeded(Picture(c.name));
    vmbtest::ResetMemoryPeak();
    const long before = vmbtest::MemoryPeakKilobytes();
    ASSERT_TRUE(maker.Create((dir / c.name).string(), {96, 96}, nullptr, &made));
    EXPECT_LT(vmbtest::MemoryPeakKilobytes() - before, 64 * 1024);
    EXPECT_EQ(made.width, kSide);
    EXPECT_EQ(made.height, kSide);
    if (c.thumbnail) {
      EXPECT_EQ(Info(made.dib).width, 96);
    } else {
      EXPECT_TRUE(made.dib.empty());
    }
  }
}

// A folder may hold FIFOs and devices under pictures' and films' names: each
// gets no thumbnail at once, and a real picture beside them still gets its
// own, so the folder browses without a stall.
TEST(ThumbnailMakerTest, FifosAndDevicesGiveNoThumbnailAndNoStall) {
  const fs::path dir = vmbtest::MakeScratchDir("special");
  const char* const extensions[] = {"jpg", "png", "tif", "gif", "bmp", "dng", "mpg", "avi"};
  std::vector<fs::path> fifos;
  for (const char* ext : extensions) {
    fifos.push_back(dir / (std::string("pipe.") + ext));
    vmbtest::MakeFifo(fifos.back());
    vmbtest::LinkToZeroDevice(dir / (std::string("zero.") + ext));
  }
  vmbtest::WritePicture(dir / "real.jpg", vmbtest::MakeGradient(200, 150), vmbtest::PictureFormat::Jpeg);
  CThumbnailMaker maker;
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const char* ext : extensions) {
    for (const char* stem : {"pipe.", "zero."}) {
      const std::string name = stem + std::string(ext);
      SCOPED_TRACE(name);
      BROWSERITEM item = Picture(name.c_str());
      if (std::string(ext) == "mpg" || std::string(ext) == "avi") item.nKind = BI_KIND_VIDEO;
      CThumbnailLoader::Made made = Seeded(item);
      ASSERT_TRUE(vmbtest::EndsWithin(
          vmbtest::kBusyMachineLimit, [&] { maker.Create((dir / name).string(), {96, 96}, nullptr, &made); }, fifos));
      EXPECT_TRUE(made.dib.empty());
    }
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
  const BROWSERITEM real = Picture("real.jpg");
  CThumbnailLoader::Made made = Seeded(real);
  EXPECT_TRUE(maker.Create((dir / "real.jpg").string(), {96, 96}, nullptr, &made));
  EXPECT_FALSE(made.dib.empty());
}

TEST(ThumbnailMakerTest, AbortStopsADecodeFromInside) {
  const fs::path file = vmbtest::MakeScratchDir("abort") / "large.jpg";
  vmbtest::WritePicture(file, vmbtest::MakeGradient(2400, 1800), vmbtest::PictureFormat::Jpeg);
  std::atomic<int> asked{0};
  // The first questions come before the decode; later ones from inside it.
  const CThumbnailMaker::AbortFn aborted = [&] { return ++asked > 2; };
  CThumbnailLoader::Made made;
  EXPECT_FALSE(CThumbnailMaker::DecodeThumbnail(file.string(), 300, 300, &aborted, &made));
  EXPECT_TRUE(made.dib.empty());
  EXPECT_GE(asked.load(), 3);
}

TEST(ThumbnailMakerTest, DocumentsAreDrawnThroughTheRendererOrMarkedFinal) {
  const fs::path dir = vmbtest::MakeScratchDir("docs");
  const fs::path page = dir / "page.jpg";
  vmbtest::WritePicture(page, vmbtest::MakeGradient(200, 280), vmbtest::PictureFormat::Jpeg);
  BROWSERITEM doc = Picture("paper.pdf");
  doc.nKind = BI_KIND_OTHER;
  doc.dwFlags = BI_FLAG_DOCUMENT;
  CThumbnailMaker maker;
  CThumbnailLoader::Made made = Seeded(doc);
  EXPECT_FALSE(maker.Create((dir / "paper.pdf").string(), {96, 96}, nullptr, &made));  // no renderer yet

  maker.SetDocumentRenderer([&](const std::string&, std::string* picture) {
    *picture = page.string();
    return true;
  });
  made = Seeded(doc);
  ASSERT_TRUE(maker.Create((dir / "paper.pdf").string(), {96, 96}, nullptr, &made));
  EXPECT_EQ(made.kind, BI_KIND_IMAGE);
  EXPECT_EQ(Info(made.dib).height, 96);

  maker.SetDocumentRenderer([](const std::string&, std::string*) { return false; });
  made = Seeded(doc);
  ASSERT_TRUE(maker.Create((dir / "paper.pdf").string(), {96, 96}, nullptr, &made));
  EXPECT_EQ(made.kind, BI_KIND_OTHER);
  EXPECT_EQ(made.flags & BI_FLAG_DOCUMENT, 0u);
  EXPECT_TRUE(made.dib.empty());
}

TEST(ThumbnailMakerTest, VideosGiveTheirFirstFrameFitted) {
  const fs::path dir = vmbtest::MakeScratchDir("video");
  const fs::path clip = dir / "clip.avi";
  k32videotest::MakeVideo(clip, 320, 240, 6, 10, "mjpeg");
  struct Case {
    int cellWidth, cellHeight, width, height;
  };
  // A frame larger than the cell is fitted; a smaller one keeps its size.
  for (const Case& c : {Case{96, 96, 96, 72}, Case{400, 400, 320, 240}}) {
    const std::vector<uint8_t> dib = CFolderModel().MakeVideoThumbnail(clip.string(), c.cellWidth, c.cellHeight);
    ASSERT_FALSE(dib.empty());
    EXPECT_EQ(Info(dib).width, c.width);
    EXPECT_EQ(Info(dib).height, c.height);
    // The first frame's colour.
    const auto colour = Pixel(dib, c.width / 2, c.height / 2);
    const auto expected = k32videotest::FrameColour(0);
    EXPECT_NEAR(colour[0], expected.r, 12);
    EXPECT_NEAR(colour[1], expected.g, 12);
    EXPECT_NEAR(colour[2], expected.b, 12);
  }
  // An MPEG-2 program stream, whose frames the MPEG driver reads.
  const fs::path mpeg = dir / "clip.mpg";
  k32videotest::MakeVideo(mpeg, 320, 240, 6, 25, "mpeg2video");
  const std::vector<uint8_t> first = CFolderModel().MakeVideoThumbnail(mpeg.string(), 400, 400);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Info(first).width, 320);
  const auto colour = Pixel(first, 160, 120);
  const auto expected = k32videotest::FrameColour(0);
  EXPECT_NEAR(colour[0], expected.r, 12);
  EXPECT_NEAR(colour[1], expected.g, 12);
  EXPECT_NEAR(colour[2], expected.b, 12);
  BROWSERITEM item = Picture("clip.avi");
  item.nKind = BI_KIND_VIDEO;
  CThumbnailLoader::Made made = Seeded(item);
  ASSERT_TRUE(CThumbnailMaker().Create(clip.string(), {80, 80}, nullptr, &made));
  EXPECT_EQ(Info(made.dib).width, 80);
  EXPECT_TRUE(CFolderModel().MakeVideoThumbnail((dir / "missing.avi").string(), 80, 80).empty());
}

// A camera's QuickTime clip, in each of the codecs cameras write, shows
// its first frame like any other video.
TEST(ThumbnailMakerTest, QuickTimeClipsGiveTheirFirstFrame) {
  const fs::path dir = vmbtest::MakeScratchDir("mov");
  for (const char* encoder : {"mpeg4", "libx264", "mjpeg"}) {
    SCOPED_TRACE(encoder);
    const fs::path clip = dir / (std::string(encoder) + ".MOV");
    k32videotest::MakeVideo(clip, 160, 120, 6, 10, encoder);
    BROWSERITEM item = Picture(clip.filename().c_str());
    item.nKind = BI_KIND_VIDEO;
    CThumbnailLoader::Made made = Seeded(item);
    ASSERT_TRUE(CThumbnailMaker().Create(clip.string(), {80, 80}, nullptr, &made));
    ASSERT_FALSE(made.dib.empty());
    EXPECT_EQ(Info(made.dib).width, 80);
    const auto colour = Pixel(made.dib, 40, 30);
    const auto expected = k32videotest::FrameColour(0);
    EXPECT_NEAR(colour[0], expected.r, 16);
    EXPECT_NEAR(colour[1], expected.g, 16);
    EXPECT_NEAR(colour[2], expected.b, 16);
  }
}

// Pictures a few pixels high or wide, as some cameras and tools write them,
// get a thumbnail in every format: no side rounds to nothing on the way.
TEST(ThumbnailMakerTest, TinyPicturesGetAThumbnail) {
  const fs::path dir = vmbtest::MakeScratchDir("tiny");
  struct Case {
    int width, height, cellWidth, cellHeight;
  };
  struct Format {
    vmbtest::PictureFormat format;
    const char* ext;
  };
  for (const Case& c : {Case{156, 5, 72, 72}, Case{5, 5, 72, 72}, Case{251, 87, 72, 72}, Case{1, 1, 72, 72},
                        Case{5, 156, 72, 72}, Case{600, 1, 80, 60}, Case{2000, 3, 72, 72}}) {
    for (const Format& f : {Format{vmbtest::PictureFormat::Jpeg, ".jpg"}, Format{vmbtest::PictureFormat::Png, ".png"},
                            Format{vmbtest::PictureFormat::Tiff, ".tif"}, Format{vmbtest::PictureFormat::Bmp, ".bmp"}}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << f.ext);
      const fs::path file = dir / ("t" + std::to_string(c.width) + "x" + std::to_string(c.height) + f.ext);
      vmbtest::WritePicture(file, vmbtest::MakeGradient(c.width, c.height), f.format);
      const BROWSERITEM item = Picture(file.filename().c_str());
      CThumbnailMaker maker;
      CThumbnailLoader::Made made = Seeded(item);
      ASSERT_TRUE(maker.Create(file.string(), {c.cellWidth, c.cellHeight}, nullptr, &made));
      ASSERT_FALSE(made.dib.empty());
      const ThumbSize fit = FitToCell({c.width, c.height}, {c.cellWidth, c.cellHeight});
      EXPECT_EQ(Info(made.dib).width, fit.width);
      EXPECT_EQ(Info(made.dib).height, fit.height);
      EXPECT_EQ(made.width, c.width);
      EXPECT_EQ(made.height, c.height);
    }
  }
}

namespace {

// The quadrant shown near each corner of a thumbnail (top left, top right,
// bottom left, bottom right), -1 where the colour is none of the four.
std::array<int, 4> Corners(const std::vector<uint8_t>& dib) {
  const auto info = Info(dib);
  const int xs[2] = {info.width / 6, info.width - 1 - info.width / 6};
  const int ys[2] = {info.height / 6, info.height - 1 - info.height / 6};
  std::array<int, 4> out{};
  for (int k = 0; k < 4; ++k) {
    const auto p = Pixel(dib, xs[k % 2], ys[k / 2]);
    const uint8_t rgb[3] = {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])};
    out[static_cast<size_t>(k)] = vmbtest::Quadrant(rgb);
  }
  return out;
}

constexpr std::array<int, 4> kUpright = {0, 1, 2, 3};

vmbtest::Picture Flat(int width, int height) {
  vmbtest::Picture p = vmbtest::MakeQuadrants(width, height);
  std::fill(p.pixels.begin(), p.pixels.end(), uint8_t{128});
  return p;
}

}  // namespace

// Every orientation a camera writes shows the scene upright, whether the
// thumbnail comes from the picture or from the embedded thumbnail.
TEST(ThumbnailMakerTest, PicturesShowAsTheirOrientationTagSays) {
  const fs::path dir = vmbtest::MakeScratchDir("orientation");
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(48, 32);
  const vmbtest::Picture thumbScene = vmbtest::MakeQuadrants(160, 120);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const vmbtest::Picture stored = vmbtest::StoredForOrientation(scene, orientation);
    const fs::path file = dir / ("o" + std::to_string(orientation) + ".jpg");
    vmbtest::WriteFile(file, vmbtest::WithExif(vmbtest::EncodeJpeg(stored, 95), {orientation, 0, 0, {}}));
    const BROWSERITEM item = Picture(file.filename().c_str());
    CThumbnailMaker maker;
    CThumbnailLoader::Made made = Seeded(item);
    ASSERT_TRUE(maker.Create(file.string(), {96, 96}, nullptr, &made));
    EXPECT_EQ(Info(made.dib).width, 96);
    EXPECT_EQ(Info(made.dib).height, 64);
    EXPECT_EQ(made.width, 48);
    EXPECT_EQ(made.height, 32);
    EXPECT_EQ(Corners(made.dib), kUpright);

    // The embedded thumbnail lies as the stored picture does. The picture
    // itself is flat grey here: the corners tell which one was used.
    const vmbtest::Picture storedThumb = vmbtest::StoredForOrientation(thumbScene, orientation);
    const fs::path withThumb = dir / ("t" + std::to_string(orientation) + ".jpg");
    vmbtest::WriteFile(withThumb, vmbtest::WithExif(vmbtest::EncodeJpeg(Flat(stored.width * 10, stored.height * 10), 90),
                                                    {orientation, 0, 0, vmbtest::EncodeJpeg(storedThumb, 95)}));
    made = Seeded(item);
    ASSERT_TRUE(maker.Create(withThumb.string(), {72, 72}, nullptr, &made));
    EXPECT_EQ(Info(made.dib).width, 72);
    EXPECT_EQ(Info(made.dib).height, 48);
    EXPECT_EQ(made.width, 480);
    EXPECT_EQ(made.height, 320);
    EXPECT_EQ(Corners(made.dib), kUpright);
  }
}

// A camera's 160 x 120 thumbnail of a 16:9 or 3:2 picture holds the picture
// between black bars: the thumbnail shows the picture alone, in its own
// shape. A thumbnail squeezed to 4:3 without bars is stretched back.
TEST(ThumbnailMakerTest, EmbeddedThumbnailsLoseTheirBlackBars) {
  const fs::path dir = vmbtest::MakeScratchDir("bars");
  struct Case {
    int width, height;  // the picture as stored
    int orientation;
    bool bars;
    int outWidth, outHeight;  // the thumbnail in an 80 x 80 cell
  };
  for (const Case& c : {Case{320, 180, 1, true, 80, 45}, Case{300, 200, 1, true, 80, 53},
                        Case{180, 320, 1, true, 45, 80}, Case{320, 180, 6, true, 45, 80},
                        Case{320, 180, 1, false, 80, 45}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation << " bars " << c.bars);
    const bool portrait = c.height > c.width;
    const int tw = portrait ? 120 : 160, th = portrait ? 160 : 120;
    // The picture fitted into the thumbnail, the rest black.
    const ThumbSize fit = c.bars ? FitToCell({c.width, c.height}, {tw, th}) : ThumbSize{tw, th};
    const int fw = fit.width, fh = fit.height;
    const vmbtest::Picture inner = vmbtest::MakeQuadrants(fw, fh);
    vmbtest::Picture thumb = vmbtest::MakeQuadrants(tw, th);
    std::fill(thumb.pixels.begin(), thumb.pixels.end(), uint8_t{0});
    for (int y = 0; y < fh; ++y)
      std::memcpy(thumb.Row(y + (th - fh) / 2) + (tw - fw) / 2 * 3, inner.Row(y), static_cast<size_t>(fw) * 3);
    const fs::path file = dir / "wide.jpg";
    vmbtest::WriteFile(file, vmbtest::WithExif(vmbtest::EncodeJpeg(Flat(c.width, c.height), 90),
                                               {c.orientation, c.width, c.height, vmbtest::EncodeJpeg(thumb, 95)}));
    const BROWSERITEM item = Picture("wide.jpg");
    CThumbnailMaker maker;
    CThumbnailLoader::Made made = Seeded(item);
    ASSERT_TRUE(maker.Create(file.string(), {80, 80}, nullptr, &made));
    EXPECT_EQ(Info(made.dib).width, c.outWidth);
    EXPECT_EQ(Info(made.dib).height, c.outHeight);
    // No black left at the edges: the first and last rows and columns are
    // picture.
    const auto info = Info(made.dib);
    for (const auto& [x, y] : {std::pair{info.width / 2, 0}, std::pair{info.width / 2, info.height - 1},
                               std::pair{0, info.height / 2}, std::pair{info.width - 1, info.height / 2}}) {
      const auto p = Pixel(made.dib, x, y);
      EXPECT_GT(std::max({p[0], p[1], p[2]}), 100) << x << "," << y;
    }
    if (c.orientation == 1) {
      EXPECT_EQ(Corners(made.dib), kUpright);
    }
  }
}

// A real camera's thumbnail: the Canon's 160 x 120 of its 3:2 pictures,
// carried by a 3:2 picture (the test file's own picture is 4:3).
TEST(ThumbnailMakerTest, ACanonThumbnailOfA3To2PictureLosesItsBars) {
  const std::string camera = vmbtest::ReadFile(kData / "CanonEOS450D.jpg");
  // The camera's APP1 segment, right after its start marker.
  ASSERT_EQ(static_cast<uint8_t>(camera[2]), 0xFF);
  ASSERT_EQ(static_cast<uint8_t>(camera[3]), 0xE1);
  const size_t length = static_cast<uint8_t>(camera[4]) * 256u + static_cast<uint8_t>(camera[5]);
  const std::string picture = vmbtest::EncodeJpeg(Flat(432, 288), 90);
  const fs::path file = vmbtest::MakeScratchDir("canon") / "IMG_0001.JPG";
  vmbtest::WriteFile(file, picture.substr(0, 2) + camera.substr(2, 2 + length) + picture.substr(2));
  const BROWSERITEM item = Picture("IMG_0001.JPG");
  CThumbnailMaker maker;
  CThumbnailLoader::Made made = Seeded(item);
  ASSERT_TRUE(maker.Create(file.string(), {80, 80}, nullptr, &made));
  const auto info = Info(made.dib);
  ASSERT_EQ(info.width, 80);
  ASSERT_EQ(info.height, 53);
  // Not the flat grey picture: the camera's thumbnail, without black rows.
  EXPECT_NE(Pixel(made.dib, 40, 26), (std::array<int, 3>{128, 128, 128}));
  for (int y : {0, info.height - 1}) {
    int brightest = 0;
    for (int x = 0; x < info.width; ++x) {
      const auto p = Pixel(made.dib, x, y);
      brightest = std::max({brightest, p[0], p[1], p[2]});
    }
    EXPECT_GT(brightest, 60) << "row " << y;
  }
}

// Lossless rotation stores the picture upright (the tag becomes 1), so what
// shows turns exactly once, whatever orientation the camera wrote; the
// embedded thumbnail turns with it.
TEST(ThumbnailMakerTest, RotatingRightTurnsWhatShowsOnceWhateverTheOrientation) {
  const fs::path dir = vmbtest::MakeScratchDir("rotate");
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(48, 32);
  const vmbtest::Picture thumbScene = vmbtest::MakeQuadrants(160, 112);
  // The scene turned clockwise: its bottom-left quadrant comes to the top left.
  constexpr std::array<int, 4> kTurned = {2, 0, 3, 1};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const fs::path file = dir / ("r" + std::to_string(orientation) + ".jpg");
    vmbtest::WriteFile(file, vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(scene, orientation), 95),
                                               {orientation, 0, 0,
                                                vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(thumbScene, orientation), 95)}));
    ASSERT_TRUE(VmbExif_JpgRotate(file.c_str(), file.c_str(), 90));
    const BROWSERITEM item = Picture(file.filename().c_str());
    for (bool useExif : {false, true}) {
      SCOPED_TRACE(useExif);
      CThumbnailMaker maker(CThumbnailMaker::Settings{useExif});
      CThumbnailLoader::Made made = Seeded(item);
      ASSERT_TRUE(maker.Create(file.string(), {64, 64}, nullptr, &made));
      EXPECT_EQ(made.width, 32);
      EXPECT_EQ(made.height, 48);
      EXPECT_EQ(Info(made.dib).width, 42);
      EXPECT_EQ(Info(made.dib).height, 64);
      EXPECT_EQ(Corners(made.dib), kTurned);
    }
  }
}
