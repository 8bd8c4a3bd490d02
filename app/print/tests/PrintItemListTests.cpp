// A print job's pictures: read once at the size the page needs, kept until
// the page frees them, and the captions printed beside them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ResourceLibrary.h"
#include "print/PrintGeometry.h"
#include "print/PrintItemList.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/vmbDesc.h"

namespace {

// Writes the picture into a scratch folder and returns its full path, the form that SetFiles
// takes.
std::string WriteGradient(const char* name, int w, int h, vmbtest::PictureFormat f) {
  return vmbtest::WritePicture(vmbtest::MakeScratchDir() / name, vmbtest::MakeGradient(w, h), f)
      .string();
}

TEST(PrintItemList, PicturesAreReadOnceAtTheTargetSizeAndFreedByPage) {
  CPrintItemList list;
  // The third name is never written to disk, so it stands for a file that cannot be read. It still
  // counts as an item of the job.
  list.SetFiles({WriteGradient("wide.png", 300, 200, vmbtest::PictureFormat::Png),
                 WriteGradient("tall.jpg", 200, 300, vmbtest::PictureFormat::Jpeg),
                 (vmbtest::TempDir() / "missing.jpg").string()});
  ASSERT_EQ(list.GetCount(), 3);

  // A 300x200 picture in a 100x100 target is limited by its width: the scale is 1/3, and 200/3 =
  // 66.67 is cut to 66, not rounded up.
  const RECT target{0, 0, 100, 100};
  const CPrintItemList::Dib* dib = list.GetDib(0, false, 800, 600, false, &target);
  ASSERT_NE(dib, nullptr);
  DibGeometry g;
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 66);
  EXPECT_EQ(list.GetDib(0, false, 800, 600, false, &target), dib);  // cached
  EXPECT_EQ(list.ReadCount(), 1);

  dib = list.GetDib(1, false, 800, 600, false, nullptr);  // whole picture
  ASSERT_NE(dib, nullptr);
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  EXPECT_EQ(g.width, 200);
  EXPECT_EQ(g.height, 300);

  // The failed read of the missing file counts as a read, but an index outside the list is turned
  // away before any reading. That makes three: wide, tall, missing.
  EXPECT_EQ(list.GetDib(2, false, 800, 600, false, nullptr), nullptr);  // unreadable
  EXPECT_EQ(list.GetDib(3, false, 800, 600, false, nullptr), nullptr);  // beyond the job
  EXPECT_EQ(list.GetDib(-1, false, 800, 600, false, nullptr), nullptr);
  EXPECT_EQ(list.ReadCount(), 3);

  // Freeing drops just this picture, so asking for it again reads the file a fourth time.
  list.FreeDib(0);
  ASSERT_NE(list.GetDib(0, false, 800, 600, false, &target), nullptr);
  EXPECT_EQ(list.ReadCount(), 4);
  // ReleaseDibs gives up the pictures but keeps the file names; Clear drops the names too.
  list.ReleaseDibs();
  EXPECT_EQ(list.GetCount(), 3);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PrintItemList, PreviewUsesReadyThumbnailsAndLimitsWideTargets) {
  CPrintItemList list;
  list.SetFiles({WriteGradient("big.png", 1600, 800, vmbtest::PictureFormat::Png)});
  // The target is as large as the picture, so the 800x600 limit decides: 1600x800 is halved to
  // 800x400.
  const RECT wide{0, 0, 1600, 800};
  const CPrintItemList::Dib* dib = list.GetDib(0, true, 800, 600, false, &wide);
  ASSERT_NE(dib, nullptr);
  DibGeometry g;
  ASSERT_TRUE(ReadDibGeometry(*dib, g));
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 400);

  // Drops the 800x400 picture, so that the cache cannot answer the request below.
  list.ReleaseDibs();
  const CPrintItemList::Dib thumb =
      CPrintItemList::ReadImageDib(WriteGradient("t.png", 16, 8, vmbtest::PictureFormat::Png),
                                   nullptr, true);
  ASSERT_FALSE(thumb.empty());
  // The source captures `thumb` by reference, so `thumb` must live as long as GetDib may ask for
  // it.
  list.SetThumbnailSource([&](int) { return thumb; });
  const int reads = list.ReadCount();
  // With ready thumbnails allowed, the 16x8 picture comes back unscaled despite the large target,
  // and the read count stays as it was.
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
  // rfind with position 0 tests for a prefix; what follows the dimensions is left open.
  EXPECT_EQ(text.rfind("300x200, ", 0), 0u) << text;
  EXPECT_FALSE(list.GetSizeCaption(1, text));

  // Without EXIF data the file's own time gives the date.
  std::string date;
  // Flag 2 asks for the date and 4 for the time; together they are joined by ", ", so a date alone
  // must not contain that separator.
  ASSERT_TRUE(list.GetDateCaption(0, date, 2));
  EXPECT_FALSE(date.empty());
  EXPECT_EQ(date.find(", "), std::string::npos);
  std::string both;
  ASSERT_TRUE(list.GetDateCaption(0, both, 2 | 4));
  EXPECT_EQ(both.rfind(date + ", ", 0), 0u);
  // The caption is appended to the text passed in, so "at " must survive with something after it.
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
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, described.c_str(), "At the lake\r\nMorning"));

  CPrintItemList list;
  list.SetFiles({(dir / "nikon.jpg").string(), plain, described});
  std::string text = "kept";
  ASSERT_TRUE(list.GetDescription(2, text));
  // The stored line break, two characters, becomes a single "/".
  EXPECT_EQ(printgeo::ThumbDescriptionLine(text), "At the lake/Morning");
  // Success does not mean that a description exists: without one the call still returns true and
  // leaves the text alone.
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
  // The handle is cleared before the library is freed, so that no later text lookup goes to an
  // unloaded module.
  AfxSetResourceHandle(nullptr);
  FreeResourceLibrary(texts);
}

}  // namespace
