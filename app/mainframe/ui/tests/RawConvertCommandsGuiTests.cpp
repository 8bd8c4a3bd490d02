// Camera RAW conversion through the main window's command routing: three
// chosen DNGs are written as JPEG files into another folder, the command is
// only enabled while every chosen item is a RAW file, and the conversion
// dialog's choices stay for the next run.
#include <gtest/gtest.h>

#include <filesystem>

#include "FrameGuiFixture.h"
#include "testing/RawDng.h"
#include "k32File/k32File.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/RawConvertCommands.h"
#include "metadata/RawConvert.h"
#include "platform/uiframe/DialogControls.h"
#include "testing/TestEnvironment.h"
#include "viewer/ViewerRules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace raw_convert_gui {

// Each test works on a scratch folder of three DNGs and a text file, and sends commands through
// RouteCommand while a prepared script answers the dialog. Success is judged from the output
// folder, where files are matched by stem and loaded again for their width. The options object
// behind GetRawConvertCmd outlives a single run, so both tests reset it before converting.
class RawConvertCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // setup would carry on.
    if (HasFatalFailure()) return;
    dir_ = vmbtest::MakeScratchDir("raw");
    for (const char* name : {"one.dng", "two.dng", "three.dng"}) ASSERT_TRUE(rawtest::WriteDng(dir_ / name));
    vmbtest::WriteFile(dir_ / "note.txt", "text");
  }
  // Gives 0 for a file that cannot be loaded, so a broken output fails the width comparison and is
  // not counted.
  static int WidthOf(const fs::path& p) {
    HGLOBAL data = kfFileGetFileData(p.c_str(), nullptr);
    if (!data) return 0;
    // The width is copied out first because the header lies in the block freed on the next line.
    const int w = static_cast<const IMAGEFILEINFO*>(data)->image.nWidth;
    k32FileFreeFileData(data);
    return w;
  }
  fs::path dir_;
};

}  // namespace raw_convert_gui

using raw_convert_gui::RawConvertCommandsTest;

TEST_F(RawConvertCommandsTest, ConvertsTheChosenRawFilesFromTheMainWindow) {
  const fs::path out = dir_ / "developed";
  fs::create_directories(out);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir_.string() + "/"));
  // Nothing chosen needs its own check: "every item is RAW" would hold trivially for an empty
  // selection.
  Select(f, {});
  EXPECT_FALSE(Enabled(f, browsecmd::kRawConvert));
  Select(f, {"one.dng", "note.txt"});
  EXPECT_FALSE(Enabled(f, browsecmd::kRawConvert));
  Select(f, {"one.dng", "two.dng", "three.dng"});
  ASSERT_TRUE(Enabled(f, browsecmd::kRawConvert));

  metadata::GetRawConvertCmd().Options() = metadata::RAWCONVERTOPTIONS{};
  vmbuitest::DialogScript script;
  script.Select(671, 1)  // the first format after "keep"
      .Do([&](wxDialog* d) {
        auto* dlg = static_cast<CDialog*>(d);
        // Compares the folders themselves rather than their spelling, so a trailing slash makes no
        // difference.
        EXPECT_TRUE(fs::equivalent(dlg->GetDlgItemText(672), dir_));  // starts in the shown folder
        platform::SetControlText(dlg->GetDlgItem(672), out.string());
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "raw_convert_dialog").empty());
      })
      .Set(541, "dev_")
      .Press(IDOK);
  // The callback returns a fixed IDOK, so the script's errors and the written files carry the real
  // proof.
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(browsecmd::kRawConvert);
    return IDOK;
  }, vmbuitest::kBusyMachineLimit),
            IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  const int format = metadata::GetRawConvertCmd().Options().format;
  ASSERT_GT(format, 0);
  int written = 0;
  // The stem leaves out the extension, so "dev_one" matches whichever format was picked; one match
  // per name gives 3.
  for (const char* name : {"one", "two", "three"})
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().stem() == std::string("dev_") + name && WidthOf(e.path()) == 64) ++written;
  EXPECT_EQ(written, 3);
  EXPECT_EQ(f->Busy().Count(), 0);
  CloseFrame(f);
}

TEST_F(RawConvertCommandsTest, ViewerConvertsTheShownRawFile) {
  const fs::path shot = dir_ / "two.dng";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenCommandLinePath(shot.string()));
  ASSERT_TRUE(f->IsViewerMode());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Enabled(f, browsecmd::kViewerRawConvert); }, "the viewer's command"));
  // In viewer mode the browser's own id must find no handler, hence the false result.
  CCmdUI listUi(browsecmd::kRawConvert);
  EXPECT_FALSE(f->OnCmdMsg(browsecmd::kRawConvert, CN_UPDATE_COMMAND_UI, &listUi));
  metadata::GetRawConvertCmd().Options() = metadata::RAWCONVERTOPTIONS{};
  vmbuitest::DialogScript script;
  // No folder is set here; the suffix turns "two" into "two_dev", which keeps the source out of
  // the count below.
  script.Select(671, 1).Set(542, "_dev").Press(IDOK);
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(browsecmd::kViewerRawConvert);
    return IDOK;
  }, vmbuitest::kBusyMachineLimit),
            IDOK);
  EXPECT_TRUE(script.Errors().empty()) << ::testing::PrintToString(script.Errors());
  // Written beside the shown file.
  int written = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().stem() == "two_dev" && WidthOf(e.path()) == 64) ++written;
  EXPECT_EQ(written, 1);
  // The other two DNGs in the folder must not be taken along.
  EXPECT_EQ(metadata::GetRawConvertCmd().Files(), std::vector<std::string>{shot.string()});
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  CloseFrame(f);
}
