// The preview pane in the main window: it follows the list's item in focus,
// empties when a folder is browsed, and takes the preview commands routed
// through the frame; a video plays again after its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "mainframeui/MainFrame.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "preview/PanelRules.h"
#include "previewui/ImagePreviewPanel.h"
#include "previewui/MediaPreviewPanel.h"
#include "previewui/PreviewPane.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;

namespace {

class PreviewCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  // Focuses a list item as a click does and lets the frame hear of it.
  bool Focus(CMainFrame* f, const std::string& name) {
    if (!f->GetFileView()->SelectItem(name)) return false;
    vmbuitest::PumpPending();
    return true;
  }
};

}  // namespace

TEST_F(PreviewCommandsTest, PaneFollowsTheFocusAndTakesItsCommands) {
  const fs::path folder = vmbtest::MakeScratchDir("preview-frame");
  vmbtest::WritePicture(folder / "a.jpg", vmbtest::MakeGradient(640, 480, 3, 3), vmbtest::PictureFormat::Jpeg);
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "notes.txt") << "notes";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);

  ASSERT_TRUE(Focus(f, "a.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return pane->GetPanelKind() == kPanelImage && pane->GetPanelState() == 0; },
                        "picture shown"));
  auto* image = static_cast<CImagePreviewPanel*>(pane->Panel(kPanelImage));
  EXPECT_TRUE(image->Editable());
  EXPECT_EQ(pane->ShownPath(), (folder / "a.jpg").string());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_frame_preview_picture").empty());

  // The bar's switch goes through the frame into the layout record.
  CCmdUI ui(preview::cmd::kToggleBar);
  f->OnCmdMsg(preview::cmd::kToggleBar, CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_EQ(ui.m_nCheck, 1);
  f->RouteCommand(preview::cmd::kToggleBar);
  EXPECT_EQ(f->LayoutSettings().ShowPreviewDlgBar, 0);
  EXPECT_FALSE(image->Bar()->IsShown());
  f->RouteCommand(preview::cmd::kToggleBar);
  EXPECT_EQ(f->LayoutSettings().ShowPreviewDlgBar, 1);
  ASSERT_TRUE(PumpUntil([&] { return pane->GetPanelState() == 0; }, "picture shown again"));
  // Zoom commands reach the shown panel.
  f->RouteCommand(preview::cmd::kActualSize);
  EXPECT_EQ(image->Bar()->Text()->GetLabel(), "100%");

  ASSERT_TRUE(Focus(f, "sub"));
  EXPECT_EQ(pane->GetPanelKind(), kPanelOtherFile);
  ASSERT_TRUE(Focus(f, "notes.txt"));
  EXPECT_EQ(pane->GetPanelKind(), kPanelOtherFile);
  EXPECT_EQ(pane->ShownPath(), (folder / "notes.txt").string());
  ASSERT_TRUE(Focus(f, "a.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return pane->GetPanelKind() == kPanelImage && pane->GetPanelState() == 0; },
                        "picture shown again"));
  ASSERT_TRUE(f->BrowseFolder((folder / "sub").string()));
  EXPECT_EQ(pane->GetPanelKind(), kPanelNone);
  EXPECT_FALSE(image->IsShown());
  CloseFrame(f);
}

// A video played to its end plays again: with Play straight away, and after
// Stop then Play; each time from the start, its position shown as it goes.
TEST_F(PreviewCommandsTest, VideoPlaysAgainAfterItsEnd) {
  using namespace std::chrono_literals;
  MakeSamples();
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(Focus(f, "clip.mp4"));
  ASSERT_TRUE(PumpUntil([&] { return pane->GetPanelKind() == kPanelVideo; }, "the video panel"));
  auto* panel = static_cast<CVideoPreviewPanel*>(pane->Panel(kPanelVideo));
  ASSERT_TRUE(panel->Player().IsOpen());
  ASSERT_EQ(panel->Player().Range(), 20);  // two seconds at ten frames a second

  // Plays (the toolbar's button) to the end, where the end notice has been
  // handled; on the way the slider and the time shown go past a second. The
  // clip lasts two seconds, and on a loaded machine one pass of the event
  // loop can outlast it: the clip may then end before the test ever sees it
  // playing, and waiting for the middle would wait for ever. So the middle is
  // checked when it is seen, the play's start and its end always.
  const auto playsThrough = [&](const std::string& what) {
    panel->SendMessage(WM_COMMAND, preview::cmd::kPlay, 0);
    EXPECT_TRUE(panel->Player().IsPlaying()) << what << ": playing as the button is handled";
    const auto moving = [&] { return panel->Player().IsPlaying() && panel->Bar()->Slider()->GetValue() >= 11; };
    const auto ended = [&] { return panel->Player().IsStopped() && !panel->TimerRunning(); };
    if (!PumpUntil([&] { return moving() || ended(); }, what + ": the position moving")) return false;
    if (moving()) {
      const std::string shown = panel->Bar()->Text()->GetLabel().utf8_string();
      EXPECT_NE(shown, panel->Player().FormatTime(0)) << what << ": the time shown";
      if (what == "play after the end") {
        EXPECT_FALSE(vmbuitest::SaveWholeScreen("preview_video_playing_again").empty());
      }
    }
    if (!PumpUntil(ended, what + ": the end")) return false;
    const auto end = std::chrono::steady_clock::now();
    PumpUntil([&] { return std::chrono::steady_clock::now() - end > 1s; }, "the end notice");
    return true;
  };
  ASSERT_TRUE(playsThrough("first play"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "preview_video_after_end").empty());
  ASSERT_TRUE(playsThrough("play after the end"));
  panel->SendMessage(WM_COMMAND, preview::cmd::kStop, 0);
  EXPECT_EQ(panel->Bar()->Slider()->GetValue(), 0);
  ASSERT_TRUE(playsThrough("stop, then play"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "preview_video_third_end").empty());
  CloseFrame(f);
}
