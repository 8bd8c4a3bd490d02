// Turning the chosen pictures through the main window's command routing:
// real camera JPEGs in a scratch folder are turned without loss, the list
// makes their thumbnails again, and a read-only picture brings the question
// whose Cancel all stops the rest.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <wx/app.h>

#include "CarryTestSupport.h"
#include "FrameGuiFixture.h"
#include "ExifTestSupport.h"
#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/MainFrame.h"
#include "previewui/PreviewPane.h"
#include "viewer/ViewerRules.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace rotate_commands_gui {

class RotateCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    dir_ = vmbtest::MakeScratchDir("turn");
    for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg", "KodakDX6490.jpg"}) exiftest::CopyCameraFile(name, dir_);
  }
  // Waits until the list holds a thumbnail of the item made from a picture
  // of the given size.
  static bool WaitForThumbnail(CMainFrame* f, const std::string& name, int width, int height) {
    return vmbuitest::PumpUntil(
        [&] {
          CFolderModel* model = f->GetFileView()->GetModel();
          bool done = false;
          model->WithItems([&] {
            const int32_t i = model->FindItem(name.c_str());
            const BROWSERITEM* item = i >= 0 ? model->GetItemAt(i) : nullptr;
            done = item && item->thumb.Held() && item->nWidth == width && item->nHeight == height;
          });
          return done;
        },
        "thumbnail of " + name);
  }
  static std::string Pixels(const fs::path& jpeg) { return exiftest::RunTool({"djpeg", "-ppm", jpeg.string()}); }
  static std::string Size(const fs::path& file) { return exiftest::ExifTool(file, "ImageSize"); }

  fs::path dir_;
};

}  // namespace rotate_commands_gui

using rotate_commands_gui::RotateCommandsTest;

TEST_F(RotateCommandsTest, TurnsTheChosenPicturesWithoutLossAndRemakesTheirThumbnails) {
  const fs::path canon = dir_ / "CanonEOS450D.jpg";
  const fs::path nikon = dir_ / "NikonD70.jpg";
  const fs::path kodak = dir_ / "KodakDX6490.jpg";
  const std::string canonSize = Size(canon), nikonSize = Size(nikon), kodakSize = Size(kodak);
  const std::string canonPixels = Pixels(canon), nikonPixels = Pixels(nikon);
  ASSERT_FALSE(canonPixels.empty());
  auto turned = [](const std::string& size) {
    const size_t x = size.find('x');
    return size.substr(x + 1) + "x" + size.substr(0, x);
  };

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  Select(f, {});
  for (UINT id : {browsecmd::kRotateLeft, browsecmd::kRotateRight, browsecmd::kRotateHalf, browsecmd::kFlipVertical,
                  browsecmd::kMirror})
    EXPECT_FALSE(Enabled(f, id)) << id;

  // The list's own thumbnail of the picture as it stands.
  CFolderModel* model = f->GetFileView()->GetModel();
  const int32_t at = model->FindItem("CanonEOS450D.jpg");
  ASSERT_GE(at, 0);
  const int w = std::stoi(canonSize), h = std::stoi(canonSize.substr(canonSize.find('x') + 1));
  ASSERT_TRUE(WaitForThumbnail(f, "CanonEOS450D.jpg", w, h));

  // Right on two pictures: both stand a quarter turn on, upright.
  Select(f, {"CanonEOS450D.jpg", "NikonD70.jpg"});
  for (UINT id : {browsecmd::kRotateLeft, browsecmd::kRotateRight, browsecmd::kRotateHalf, browsecmd::kFlipVertical,
                  browsecmd::kMirror})
    EXPECT_TRUE(Enabled(f, id)) << id;
  f->RouteCommand(browsecmd::kRotateRight);
  EXPECT_EQ(Size(canon), turned(canonSize));
  EXPECT_EQ(Size(nikon), turned(nikonSize));
  EXPECT_EQ(Size(kodak), kodakSize);
  for (const fs::path& p : {canon, nikon}) EXPECT_EQ(exiftest::ExifTool(p, "Orientation#"), "1") << p;
  EXPECT_EQ(f->Busy().Count(), 0);
  // The list drops the old thumbnail and makes it from the turned picture.
  EXPECT_TRUE(WaitForThumbnail(f, "CanonEOS450D.jpg", h, w));

  // Left brings the pixels back exactly: nothing was recompressed.
  f->RouteCommand(browsecmd::kRotateLeft);
  EXPECT_EQ(Pixels(canon), canonPixels);
  EXPECT_EQ(Pixels(nikon), nikonPixels);
  // Half a turn, then flip and mirror: the same as half a turn back.
  f->RouteCommand(browsecmd::kRotateHalf);
  EXPECT_NE(Pixels(canon), canonPixels);
  EXPECT_EQ(Size(canon), canonSize);
  f->RouteCommand(browsecmd::kFlipVertical);
  f->RouteCommand(browsecmd::kMirror);
  EXPECT_EQ(Pixels(canon), canonPixels);
  EXPECT_EQ(Pixels(nikon), nikonPixels);
  EXPECT_TRUE(WaitForThumbnail(f, "CanonEOS450D.jpg", w, h));
  CloseFrame(f);
}

// Whole camera photos whose size is not a whole number of blocks (683 x 512
// and 776 x 909 in 16-pixel blocks; 730 x 547 in 16 by 8): a quarter turn
// keeps every pixel, edges included, and the photo's tags, profile, mode
// and JPEG quality.
TEST_F(RotateCommandsTest, APhotoOfPartialBlocksIsTurnedWhole) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const char* names[] = {"CanonPowerShotS30-2.jpg", "HTCDesire.jpg", "SonyDSC-HX5V-2.jpg"};
  struct Before {
    carrytest::Tags tags;
    vmbtest::Picture picture;
    std::string quality;
  };
  std::vector<Before> before;
  for (const char* name : names) {
    fs::copy_file(exiftest::WholeCameraFile(name), dir_ / name);
    fs::permissions(dir_ / name, fs::perms(0640));
    before.push_back({exiftest::ExifToolTags(dir_ / name), vmbtest::DecodeJpeg(vmbtest::ReadFile(dir_ / name)),
                      exiftest::RunTool({"identify", "-format", "%Q", (dir_ / name).string()})});
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  Select(f, {names[0], names[1], names[2]});
  ASSERT_TRUE(Enabled(f, browsecmd::kRotateRight));
  vmbuitest::MessageBoxRecorder boxes;
  f->RouteCommand(browsecmd::kRotateRight);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(f->Busy().Count(), 0);
  CloseFrame(f);

  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    const fs::path photo = dir_ / names[i];
    const vmbtest::Picture& old = before[i].picture;
    const vmbtest::Picture now = vmbtest::DecodeJpeg(vmbtest::ReadFile(photo));
    ASSERT_EQ(now.width, old.height);
    ASSERT_EQ(now.height, old.width);
    // Turned right: the new (x, y) shows the old (y, height - 1 - x). The
    // picture is encoded again, so a pixel may differ a little; the last
    // column and row (the partial blocks) are compared on their own.
    auto difference = [&](bool edgesOnly) {
      double sum = 0;
      size_t count = 0;
      for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
          if (edgesOnly && x != 0 && y != now.height - 1) continue;
          const uint8_t* a = now.Row(y) + size_t(x) * 3;
          const uint8_t* b = old.Row(old.height - 1 - x) + size_t(y) * 3;
          for (int c = 0; c < 3; ++c) sum += std::abs(int(a[c]) - int(b[c]));
          count += 3;
        }
      return sum / double(count);
    };
    EXPECT_LT(difference(false), 3.0);
    EXPECT_LT(difference(true), 4.0);
    const carrytest::Tags after = exiftest::ExifToolTags(photo);
    carrytest::ExpectSameTags(before[i].tags, after, false);
    const int quality = std::stoi(exiftest::RunTool({"identify", "-format", "%Q", photo.string()}));
    EXPECT_NEAR(quality, std::stoi(before[i].quality), 2);
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

TEST_F(RotateCommandsTest, ReadOnlyPictureAsksAndCancelAllStopsTheRest) {
  const fs::path canon = dir_ / "CanonEOS450D.jpg";
  const fs::path kodak = dir_ / "KodakDX6490.jpg";
  const fs::path nikon = dir_ / "NikonD70.jpg";
  ::chmod(canon.c_str(), 0444);
  const std::string canonSize = Size(canon), kodakSize = Size(kodak), nikonSize = Size(nikon);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  Select(f, {"CanonEOS450D.jpg", "KodakDX6490.jpg", "NikonD70.jpg"});
  ASSERT_TRUE(Enabled(f, browsecmd::kRotateRight));

  // The question comes for the read-only picture first; Cancel all leaves
  // every picture as it was.
  std::string question;
  DialogScript cancel;
  cancel.Read(602, &question).Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "turn-read-only").empty()); })
      .Press(IDCANCEL);
  cancel.Run([&] {
    f->RouteCommand(browsecmd::kRotateRight);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(cancel.Errors().empty()) << (cancel.Errors().empty() ? "" : cancel.Errors().front());
  EXPECT_NE(question.find(canon.string()), std::string::npos) << question;
  EXPECT_EQ(Size(canon), canonSize);
  EXPECT_EQ(Size(kodak), kodakSize);
  EXPECT_EQ(Size(nikon), nikonSize);
  EXPECT_EQ(f->Busy().Count(), 0);

  // Yes to all turns it and the others without asking again.
  DialogScript yes;
  yes.Press(582);
  yes.Run([&] {
    f->RouteCommand(browsecmd::kRotateRight);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(yes.Errors().empty()) << (yes.Errors().empty() ? "" : yes.Errors().front());
  EXPECT_NE(Size(canon), canonSize);
  EXPECT_NE(Size(kodak), kodakSize);
  EXPECT_NE(Size(nikon), nikonSize);
  CloseFrame(f);
}

TEST_F(RotateCommandsTest, PreviewCommandsTurnThePreviewsPictureOnly) {
  const fs::path canon = dir_ / "CanonEOS450D.jpg";
  const fs::path nikon = dir_ / "NikonD70.jpg";
  const std::string canonSize = Size(canon), nikonSize = Size(nikon);
  const std::string canonPixels = Pixels(canon);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(f->GetFileView()->SelectItem("CanonEOS450D.jpg"));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane->ShownPath() == canon.string(); }, "picture in the preview"));
  // Of two chosen pictures only the one in the preview is turned.
  Select(f, {"CanonEOS450D.jpg", "NikonD70.jpg"});
  vmbuitest::PumpPending();
  ASSERT_EQ(pane->ShownPath(), canon.string());

  f->RouteCommand(browsecmd::kPreviewRotateRight);
  EXPECT_NE(Size(canon), canonSize);
  EXPECT_EQ(Size(nikon), nikonSize);
  f->RouteCommand(browsecmd::kPreviewRotateHalf);
  f->RouteCommand(browsecmd::kPreviewRotateRight);
  EXPECT_EQ(Pixels(canon), canonPixels);  // a whole turn, without loss
  f->RouteCommand(browsecmd::kPreviewRotateLeft);
  EXPECT_NE(Size(canon), canonSize);
  EXPECT_EQ(Size(nikon), nikonSize);
  EXPECT_EQ(f->Busy().Count(), 0);

  // In viewer mode the ids are the viewer's: the chosen files stay.
  const std::string nikonPixels = Pixels(nikon);
  f->EnterViewerMode();
  ASSERT_TRUE(f->IsViewerMode());
  CCmdUI ui(browsecmd::kRotateRight);
  EXPECT_FALSE(f->OnCmdMsg(browsecmd::kRotateRight, CN_UPDATE_COMMAND_UI, &ui));
  f->RouteCommand(browsecmd::kRotateRight);
  f->RouteCommand(browsecmd::kPreviewRotateRight);
  EXPECT_EQ(Pixels(nikon), nikonPixels);
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  CloseFrame(f);
}
