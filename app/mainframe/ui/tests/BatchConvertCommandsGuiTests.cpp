// Batch resize and convert through the main window's command routing: the
// chosen camera JPEGs are written as smaller PNG files into another folder
// and the originals stay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "k32File/k32File.h"
#include "mainframeui/BatchConvertCommands.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/MainFrame.h"
#include "metadata/BatchOptions.h"
#include "metadata/SaveFormats.h"
#include "testing/TestEnvironment.h"
#include "viewer/ViewerRules.h"
#include "viewerui/ViewerView.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace batch_convert_gui {

// Drives the batch convert commands against camera photos copied into a scratch folder and judges
// the result by the files left on disk. A test selects or opens pictures, resets the shared
// options, scripts the dialog by control id and routes the command while the script answers. The
// options behind metadata::BatchOptions() outlive a run, so a test that skipped the reset would
// start from the choices of the one before. SizeOf then decodes what was written and serves both
// as an existence check and as a measurement.
class BatchConvertCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the fixture would carry on with a half-built setup.
    if (HasFatalFailure()) return;
    dir_ = vmbtest::MakeScratchDir("convert");
    // Three photos although the list test chooses only two: the Kodak one shows that an unselected
    // file is left out.
    for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg", "KodakDX6490.jpg"}) exiftest::CopyCameraFile(name, dir_);
  }
  // Gives {0, 0} for a file that cannot be read, so a missing output fails a size comparison
  // instead of crashing. Callers that halve a size first check that it is above zero, because half
  // of {0, 0} would equal the size of a missing file.
  static std::pair<int, int> SizeOf(const fs::path& p) {
    HGLOBAL data = kfFileGetFileData(p.c_str(), nullptr);
    if (!data) return {0, 0};
    const auto* info = static_cast<const IMAGEFILEINFO*>(data);
    const std::pair<int, int> size{info->image.nWidth, info->image.nHeight};
    // info points into this block, so the size is copied out before the block is freed.
    k32FileFreeFileData(data);
    return size;
  }

  fs::path dir_;
};

}  // namespace batch_convert_gui

using batch_convert_gui::BatchConvertCommandsTest;

TEST_F(BatchConvertCommandsTest, ConvertsTheChosenPicturesIntoAnotherFolder) {
  const fs::path out = dir_ / "small";
  fs::create_directories(out);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  Select(f, {});
  EXPECT_FALSE(Enabled(f, browsecmd::kBatchConvert));
  Select(f, {"CanonEOS450D.jpg", "NikonD70.jpg"});
  ASSERT_TRUE(Enabled(f, browsecmd::kBatchConvert));
  // The viewer's command belongs to the viewer.
  CCmdUI viewerUi(browsecmd::kViewerBatchConvert);
  // False means that no handler takes the command at all while the browser is shown, which is more
  // than being greyed out.
  EXPECT_FALSE(f->OnCmdMsg(browsecmd::kViewerBatchConvert, CN_UPDATE_COMMAND_UI, &viewerUi));

  metadata::BatchOptions() = metadata::BATCHOPTIONS{};
  vmbuitest::DialogScript script;
  // Only the control ids tie the script to the dialog. With 50 typed, the size check below expects
  // half the width and half the height.
  script.Select(671, 3)  // PNG
      .Check(521, BST_CHECKED)
      .Check(502, BST_CHECKED)
      .Set(541, "50")
      .Do([&](wxDialog* d) {
        // The destination folder is typed into the naming panel's combo.
        CDialog* dlg = static_cast<CDialog*>(d);
        platform::SetControlText(dlg->GetDlgItem(15157), out.string());
      })
      .Press(IDOK);
  // The lambda returns IDOK itself, so this value does not tell how the conversion went; the
  // script's errors and the files below do.
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(browsecmd::kBatchConvert);
    return IDOK;
  }),
            IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  const std::pair<int, int> canon = SizeOf(dir_ / "CanonEOS450D.jpg");
  ASSERT_GT(canon.first, 0);
  // Integer halves: a source 64 pixels wide must come out 32 wide.
  EXPECT_EQ(SizeOf(out / "CanonEOS450D.PNG"), std::make_pair(canon.first / 2, canon.second / 2));
  EXPECT_GT(SizeOf(out / "NikonD70.PNG").first, 0);
  EXPECT_FALSE(fs::exists(out / "KodakDX6490.PNG"));
  EXPECT_TRUE(fs::exists(dir_ / "CanonEOS450D.jpg"));
  EXPECT_EQ(f->Busy().Count(), 0);
  // The format picked in the dialog has to reach the shared options, which were reset just before
  // the run.
  EXPECT_EQ(metadata::BatchOptions().format, KF_FORMAT_PNG);
  CloseFrame(f);
}

TEST_F(BatchConvertCommandsTest, ViewerConvertsTheShownPictureInPlace) {
  const fs::path canon = dir_ / "CanonEOS450D.jpg";
  // Measured before the run, because the conversion replaces this very file and the old size is
  // gone afterwards.
  const std::pair<int, int> before = SizeOf(canon);
  ASSERT_GT(before.first, 0);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenCommandLinePath(canon.string()));
  ASSERT_TRUE(f->IsViewerMode());
  std::string shown;
  // The path alone is not enough: the command is tried only once the picture itself is ready.
  // GetCurrentPath fills shown before the comparison reads it.
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] { return f->GetViewerView()->GetCurrentPath(&shown) && shown == canon.string() && f->GetViewerView()->PictureReady(); },
      "viewer shows the picture"));
  ASSERT_TRUE(Enabled(f, browsecmd::kViewerBatchConvert));
  // The list's command belongs to the browser.
  CCmdUI listUi(browsecmd::kBatchConvert);
  EXPECT_FALSE(f->OnCmdMsg(browsecmd::kBatchConvert, CN_UPDATE_COMMAND_UI, &listUi));

  metadata::BatchOptions() = metadata::BATCHOPTIONS{};
  vmbuitest::DialogScript script;
  // The format list is left alone, so the format stays at its default and the result is found
  // under the original name.
  script.Check(521, BST_CHECKED)
      .Check(502, BST_CHECKED)
      .Set(541, "50")
      .Check(15151, BST_CHECKED)  // beside the source: the picture itself
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(browsecmd::kViewerBatchConvert);
    return IDOK;
  }),
            IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  EXPECT_EQ(SizeOf(canon), std::make_pair(before.first / 2, before.second / 2));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetViewerView()->PictureReady(); }, "shown again"));
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  CloseFrame(f);
}

// A photo whose EXIF data cannot be read, converted to TIFF (which would
// not carry it): the run asks first; No writes nothing, Yes writes it.
TEST_F(BatchConvertCommandsTest, ConvertingToTiffAsksBeforeTheExifIsLost) {
  ASSERT_FALSE(exiftest::CopyWithUnreadableExif("CanonEOS450D.jpg", dir_ / "broken.jpg").empty());
  const fs::path out = dir_ / "tiff";
  fs::create_directories(out);
  // The row is looked up because the dialog's format list is selected by index; -1 means not found
  // and stops the test before a bad row is selected.
  int tiff = -1;
  const std::vector<metadata::SaveFormatChoice> formats = metadata::ListSaveFormats("");
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i].format == KF_FORMAT_TIF) tiff = static_cast<int>(i);
  ASSERT_GE(tiff, 0);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  // No has to come first: after a Yes the TIFF would already be there, and the check that nothing
  // was written would fail.
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "no" : "yes");
    Select(f, {"broken.jpg"});
    ASSERT_TRUE(Enabled(f, browsecmd::kBatchConvert));
    metadata::BatchOptions() = metadata::BATCHOPTIONS{};
    // A new recorder each round keeps the count to that round's question. The answer is queued
    // before the command runs, since the question comes up during the run.
    vmbuitest::MessageBoxRecorder boxes;
    boxes.QueueAnswer(answer);
    vmbuitest::DialogScript script;
    script.Select(671, tiff)
        .Do([&](wxDialog* d) { platform::SetControlText(static_cast<CDialog*>(d)->GetDlgItem(15157), out.string()); })
        .Press(IDOK);
    EXPECT_EQ(script.Run([&] {
      f->RouteCommand(browsecmd::kBatchConvert);
      return IDOK;
    }),
              IDOK);
    EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
    const std::vector<std::string> texts = boxes.Texts();
    // Must hold before texts[0] is read.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("EXIF data of \"" + (dir_ / "broken.jpg").string() + "\" cannot be read"),
              std::string::npos)
        << texts[0];
    // After No the file is missing and SizeOf gives 0; after Yes the picture keeps its width of
    // 64, as no resize was asked for.
    EXPECT_EQ(SizeOf(out / "broken.TIF").first, answer == IDYES ? 64 : 0);
  }
  CloseFrame(f);
}

// Whole camera photos converted to TIFF, among them maker notes that count
// their offsets from where the camera wrote them (Sony, Canon, an older
// Nikon) or from a header of their own (Nikon), Kodak's own IFD, a caption
// in EXIF, XMP and IPTC, and a CMYK picture: every tag a TIFF file can hold
// comes through, the maker notes and IFD0's resolution among them, a CMYK
// profile stays behind with the inks, and nothing is asked.
TEST_F(BatchConvertCommandsTest, ConvertingToTiffKeepsTheMakerNotes) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  const fs::path folder = vmbtest::MakeScratchDir("tiffnotes");
  const fs::path out = folder / "tiff";
  fs::create_directories(out);
  const std::vector<std::string> names = exiftest::WholeCameraFileNames();
  // Files that must show maker notes; for the others the count is not checked.
  const std::set<std::string> withNotes{"NikonD1X.jpg", "SonyDSC-HX5V-2.jpg", "CanonPowerShotS30-2.jpg",
                                        "KodakProBack.jpg", "NikonD70.jpg"};
  for (const std::string& name : names) fs::copy_file(exiftest::WholeCameraFile(name), folder / name);
  fs::copy_file(exiftest::CameraFile("NikonD70.jpg"), folder / "NikonD70.jpg");
  int tiff = -1;
  const std::vector<metadata::SaveFormatChoice> formats = metadata::ListSaveFormats("");
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i].format == KF_FORMAT_TIF) tiff = static_cast<int>(i);
  ASSERT_GE(tiff, 0);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string() + "/"));
  std::vector<std::string> chosen = names;
  chosen.push_back("NikonD70.jpg");
  Select(f, chosen);
  ASSERT_TRUE(Enabled(f, browsecmd::kBatchConvert));
  metadata::BatchOptions() = metadata::BATCHOPTIONS{};
  // No answer is queued here, as any box that appears is counted as a failure below.
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Select(671, tiff)
      .Do([&](wxDialog* d) { platform::SetControlText(static_cast<CDialog*>(d)->GetDlgItem(15157), out.string()); })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(browsecmd::kBatchConvert);
    return IDOK;
  }),
            IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  EXPECT_EQ(boxes.Count(), 0u) << ::testing::PrintToString(boxes.Texts());
  CloseFrame(f);
  for (const std::string& name : chosen) {
    SCOPED_TRACE(name);
    const fs::path converted = out / (fs::path(name).stem().string() + ".TIF");
    ASSERT_TRUE(fs::exists(converted));
    const auto after = exiftest::ExifToolTags(converted);
    // Needs the converted file's tags as well, so those are read first.
    const auto before = carrytest::WithoutCmykProfile(exiftest::ExifToolTags(folder / name), after);
    int notes = 0;
    // Walks the source's tags only, so tags the conversion adds are not compared.
    for (const auto& [key, value] : before) {
      if (key.rfind("Photoshop:", 0) == 0 || carrytest::SaveMayChange(key, false) || carrytest::TiffCannotHold(key))
        continue;
      notes += key.rfind("MakerNotes:", 0) == 0;
      EXPECT_EQ(carrytest::At(after, key), value) << key;
    }
    // Guards against an empty pass: if no maker notes were read from the source, the loop would
    // have compared none. At least five must have been compared.
    if (withNotes.count(name)) EXPECT_GT(notes, 4);
  }
}
