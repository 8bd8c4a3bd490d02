// The external editors while the viewer is shown: they are started on the
// picture the viewer shows, whatever the hidden browser has chosen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browserui/BrowserList.h"
#include "mainframe/DesktopCommandLogic.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ViewerCommands.h"
#include "testing/TestEnvironment.h"
#include "viewer/ViewerRules.h"
#include "vmbuitest/UiTest.h"

namespace editorviewer_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EditorViewerTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    MakeSamples();
    // The stand-in editor writes its arguments, one a line, into a file.
    const fs::path tools = vmbtest::MakeScratchDir("editor");
    log_ = tools / "args.txt";
    const fs::path editor = tools / "editor.sh";
    vmbtest::WriteFile(editor, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log_.string() + ".part'\nmv '" +
                                   log_.string() + ".part' '" + log_.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    appcore::CPreferences stored;
    stored.Load(nullptr);
    stored.Editors[0] = {};
    stored.Editors[0].enabled = 1;
    std::snprintf(stored.Editors[0].name, sizeof stored.Editors[0].name, "%s", "Stand-in");
    std::snprintf(stored.Editors[0].path, sizeof stored.Editors[0].path, "%s", editor.c_str());
    stored.Save(nullptr);
  }

  // The viewer shows a picture other than `previous`, read in full; its path.
  static std::string ShownOtherThan(CMainFrame* f, const std::string& previous) {
    std::string path;
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [&] { return f->GetViewerView()->GetCurrentPath(&path) && path != previous && f->GetViewerView()->PictureReady(); },
        "the viewer shows another picture"));
    return path;
  }

  fs::path log_;
};

TEST_F(EditorViewerTest, FirstEditorGetsThePictureTheViewerShows) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  vmbuitest::PumpPending();
  CBrowserList* list = f->GetFileView()->GetList();
  list->SetFocus();
  list->RestoreSelectionByNames({"IMG_0001.JPG"});
  vmbuitest::PumpPending();
  f->RouteCommand(viewer_cmd::kOpen);
  const std::string first = ShownOtherThan(f, "");
  ASSERT_EQ(first, (samples_ / "IMG_0001.JPG").string());
  f->RouteCommand(viewer::kCmdNext);
  const std::string second = ShownOtherThan(f, first);
  ASSERT_FALSE(second.empty());

  // The browser still has the first picture chosen: the editor gets the
  // shown one, as one argument.
  ASSERT_TRUE(f->IsViewerMode());
  CCmdUI ui(desktopcmd::kCmdFirstEditor);
  f->OnCmdMsg(desktopcmd::kCmdFirstEditor, CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_TRUE(ui.m_bEnabled);
  f->RouteCommand(desktopcmd::kCmdFirstEditor);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(log_); }, "editor ran"));
  EXPECT_EQ(vmbtest::ReadFile(log_), second + "\n");

  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  CloseFrame(f);
}

}  // namespace editorviewer_test
