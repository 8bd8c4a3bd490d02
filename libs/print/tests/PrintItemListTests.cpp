// A print job's pictures: read once at the size the page needs, kept until
// the page frees them, and the captions printed beside them.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>

#include "platform/ResourceLibrary.h"
#include "print/PrintGeometry.h"
#include "print/PrintItemList.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/vmbDesc.h"

namespace {

// Returns the full path. Its last part is name, which the file name caption is checked against.
std::string WriteGradient(const char* name, int w, int h, vmbtest::PictureFormat f) {
  return vmbtest::WritePicture(vmbtest::MakeScratchDir() / name, vmbtest::MakeGradient(w, h), f)
      .string();
}

TEST(PrintItemList, PicturesAreReadOnceAtTheTargetSizeAndFreedByPage) {
  CPrintItemList list;
  list.SetFiles({WriteGradient("wide.png", 300, 200, vmbtest::PictureFormat::Png),
                 WriteGradient("tall.jpg", 200, 300, vmbtest::PictureFormat::Jpeg),
                 (vmbtest::TempDir() / "missing.jpg").string()});
  ASSERT_EQ(list.GetCount(), 3);

  const RECT target{0, 0, 100, 100};
  const CPrintItemList::Dib* dib = list.GetDib(0, false, 800, 600, false, &target);
  ASSERT_NE(dib, nullptr);
  DibGeometry g;
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  EXPECT_EQ(g.width, 100);
  // 300 x 200 is reduced to fit 100 x 100: the width decides, and 200 * 100 / 300 = 66.7 is cut to
  // 66.
  EXPECT_EQ(g.height, 66);
  // The same pointer comes back, and the read count stays at 1.
  EXPECT_EQ(list.GetDib(0, false, 800, 600, false, &target), dib);  // cached
  EXPECT_EQ(list.ReadCount(), 1);

  // Without a target rectangle the picture keeps its full 200 x 300, even though it is higher than
  // wide.
  dib = list.GetDib(1, false, 800, 600, false, nullptr);  // whole picture
  ASSERT_NE(dib, nullptr);
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  EXPECT_EQ(g.width, 200);
  EXPECT_EQ(g.height, 300);

  EXPECT_EQ(list.GetDib(2, false, 800, 600, false, nullptr), nullptr);  // unreadable
  EXPECT_EQ(list.GetDib(3, false, 800, 600, false, nullptr), nullptr);  // beyond the job
  EXPECT_EQ(list.GetDib(-1, false, 800, 600, false, nullptr), nullptr);
  // The missing file counts as a read, the third. Indexes 3 and -1 are turned away without one.
  EXPECT_EQ(list.ReadCount(), 3);

  list.FreeDib(0);
  // Once its page has freed it, the picture has to be read from the file again, which makes four
  // reads.
  ASSERT_NE(list.GetDib(0, false, 800, 600, false, &target), nullptr);
  EXPECT_EQ(list.ReadCount(), 4);
  list.ReleaseDibs();
  // ReleaseDibs drops the loaded pictures but keeps the job's file list; only Clear empties that.
  EXPECT_EQ(list.GetCount(), 3);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PrintItemList, PreviewUsesReadyThumbnailsAndLimitsWideTargets) {
  CPrintItemList list;
  list.SetFiles({WriteGradient("big.png", 1600, 800, vmbtest::PictureFormat::Png)});
  const RECT wide{0, 0, 1600, 800};
  const CPrintItemList::Dib* dib = list.GetDib(0, true, 800, 600, false, &wide);
  ASSERT_NE(dib, nullptr);
  DibGeometry g;
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  // The width limit of 800 halves 1600 x 800 to 800 x 400, which is already within the height
  // limit of 600.
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 400);

  // Drops the 800 pixel version, so that the next call cannot be answered from it.
  list.ReleaseDibs();
  const CPrintItemList::Dib thumb =
      CPrintItemList::ReadImageDib(WriteGradient("t.png", 16, 8, vmbtest::PictureFormat::Png),
                                   nullptr, true);
  ASSERT_FALSE(thumb.empty());
  list.SetThumbnailSource([&](int) { return thumb; });
  // The count is taken after the thumbnail was made and must not move: a ready thumbnail replaces
  // reading the file. The 16 x 8 thumbnail cannot be mistaken for the picture itself.
  const int reads = list.ReadCount();
  dib = list.GetDib(0, true, 800, 600, true, &wide);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(*dib, thumb);
  EXPECT_EQ(list.ReadCount(), reads);
}

TEST(PrintItemList, Captions) {
  CPrintItemList list;
  list.SetFiles({WriteGradient("cap.png", 300, 200, vmbtest::PictureFormat::Png)});
  std::string text;
  ASSERT_TRUE(list.GetFileName(0, text));
  EXPECT_EQ(text, "cap.png");
  ASSERT_TRUE(list.GetSizeCaption(0, text));
  // rfind with position 0 is a test for a prefix; what follows the dimensions is left open.
  EXPECT_EQ(text.rfind("300x200, ", 0), 0u) << text;
  EXPECT_FALSE(list.GetSizeCaption(1, text));

  // Without EXIF data the file's own time gives the date.
  std::string date;
  ASSERT_TRUE(list.GetDateCaption(0, date, 2));
  EXPECT_FALSE(date.empty());
  // Flag 2 asks for the date and 4 for the time, joined by ", ". The date alone must not contain
  // that separator, or the prefix check on the combined caption would prove little.
  EXPECT_EQ(date.find(", "), std::string::npos);
  std::string both;
  ASSERT_TRUE(list.GetDateCaption(0, both, 2 | 4));
  EXPECT_EQ(both.rfind(date + ", ", 0), 0u);
  // The caption is added behind text already there, so the "at " must survive and something must
  // follow it.
  std::string timeOnly = "at ";
  ASSERT_TRUE(list.GetDateCaption(0, timeOnly, 4));
  EXPECT_EQ(timeOnly.rfind("at ", 0), 0u);
  EXPECT_GT(timeOnly.size(), 3u);
}

// The description and camera lines of a contact sheet: the folder's stored
// description (returns kept apart by "/"), the camera settings of a real
// camera's file, and nothing changed for a picture that has neither.
TEST(PrintItemList, DescriptionAndCameraCaptions) {
  HINSTANCE texts = LoadResourceLibrary("Vmb_Res");
  ASSERT_NE(texts, nullptr);
  AfxSetResourceHandle(texts);
  const auto dir = vmbtest::MakeScratchDir("captions");
  std::filesystem::copy_file(std::filesystem::path(VMB_CAMERA_EXIF_DIR) / "NikonD70.jpg", dir / "nikon.jpg");
  const std::string plain =
      vmbtest::WritePicture(dir / "plain.png", vmbtest::MakeGradient(30, 20), vmbtest::PictureFormat::Png).string();
  const std::string described =
      vmbtest::WritePicture(dir / "described.png", vmbtest::MakeGradient(30, 20), vmbtest::PictureFormat::Png).string();
  // Stored before the list is filled, so that GetDescription has something to find for this file.
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, described.c_str(), "At the lake\r\nMorning"));

  CPrintItemList list;
  list.SetFiles({(dir / "nikon.jpg").string(), plain, described});
  // A found description replaces the old text, unlike the date caption, which is appended. A
  // picture without one still returns true and leaves "kept" as it was.
  std::string text = "kept";
  ASSERT_TRUE(list.GetDescription(2, text));
  EXPECT_EQ(printgeo::ThumbDescriptionLine(text), "At the lake/Morning");
  text = "kept";
  ASSERT_TRUE(list.GetDescription(1, text));
  EXPECT_EQ(text, "kept");

  // 1/60 s at f/4.5, 105 mm on 35 mm film, and the flash fired.
  text.clear();
  ASSERT_TRUE(list.GetCameraCaption(0, text));
  EXPECT_EQ(text, "1/60, F/4.5, 105 mm, Flash");
  text = "kept";
  ASSERT_TRUE(list.GetCameraCaption(1, text));
  EXPECT_EQ(text, "kept");
  // The handle is let go first, then the library it refers to.
  AfxSetResourceHandle(nullptr);
  FreeResourceLibrary(texts);
}

// A file of three pages, 20, 30 and 40 pixels wide: a job of one file and
// its frame reads that page (frames count from 1; 0 is the file's default
// picture), and a frame the file does not have gives nothing.
TEST(PrintItemList, ASingleFileJobReadsItsFrame) {
  const auto path = vmbtest::MakeScratchDir("frames") / "pages.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  for (int page = 0; page < 3; ++page) {
    const int w = 20 + page * 10, h = 10;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, page, 3);
    // One row of w RGB pixels, three bytes each, serves for every line of the page. The grey value
    // is 0, 60 or 120 by page.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3, static_cast<uint8_t>(60 * page));
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    // Ends this page and starts an empty directory, which is why each tag is set again on every
    // pass.
    TIFFWriteDirectory(t);
  }
  // Closing completes the file before anything reads it.
  TIFFClose(t);

  struct Case {
    int frame;
    int width;  // 0: nothing read
  };
  // Frames 0 and 1 both give the 20 pixel page, and 3 the last one, 40 wide. Frame 4 lies past the
  // end.
  for (const Case& c : {Case{0, 20}, Case{1, 20}, Case{2, 30}, Case{3, 40}, Case{4, 0}}) {
    // A fresh list for each frame, so that no picture kept from the previous case can answer.
    CPrintItemList list;
    list.SetSingleFile(path.string(), c.frame);
    // The job counts one picture even for frame 4; that the frame is absent shows only when GetDib
    // returns null.
    ASSERT_EQ(list.GetCount(), 1);
    const CPrintItemList::Dib* dib = list.GetDib(0, false, 800, 600, false, nullptr);
    if (c.width == 0) {
      EXPECT_EQ(dib, nullptr) << c.frame;
      continue;
    }
    ASSERT_NE(dib, nullptr) << c.frame;
    DibGeometry g;
    ASSERT_TRUE(ReadDibGeometry(*dib, g));
    EXPECT_EQ(g.width, c.width) << c.frame;
  }
}

}  // namespace
