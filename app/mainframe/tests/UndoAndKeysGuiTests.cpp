// What a person does with the keys in the main window, pressed for real
// (through the display server): Delete and Ctrl+Z from the list, the tree and
// the viewer, with a turned picture and after an undo that failed; the
// selection through a refresh; the viewer's zoom keys on the main keyboard;
// Alt with the first menu's letter.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "files/FileUndoHistory.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframe/FileCommands.h"
#include "mainframe/MainFrame.h"
#include "mainframe/ViewerCommands.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "viewer/ViewerRules.h"
#include "viewerui/ViewerView.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace undo_keys_gui {

class UndoAndKeysTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    prefs_.Resize = 1;
    prefs_.ZoomRatio = 1;
    prefs_.ConfirmWhenEndOfFolder = 0;
    prefs_.ActionWhenEndOfFolder = prefs_.ActionWhenBeginOfFolder = 3;
    CMainFrame::UsePreferences(&prefs_);
    folder_ = vmbtest::MakeScratchDir("keys");
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override { CMainFrame::UsePreferences(nullptr); }

  void WritePictures(const std::vector<std::string>& names) {
    int shade = 0;
    for (const std::string& n : names) {
      const vmbtest::Picture p = vmbtest::MakeGradient(320, 240, 3, shade += 40);
      vmbtest::WritePicture(folder_ / n, p, vmbtest::PictureFormat::Jpeg);
    }
  }
  CMainFrame* MakeBrowsing() {
    CMainFrame* f = Make();
    if (!f) return nullptr;
    EXPECT_TRUE(f->BrowseFolder(folder_.string() + "/"));
    vmbuitest::PumpPending();
    return f;
  }
  static CBrowserList* List(CMainFrame* f) { return f->GetFileView()->GetList(); }
  static wxWindow* ListWindow(CMainFrame* f) {
    CBrowserList* list = List(f);
    return list->GetThumbWindow() ? list->GetThumbWindow() : list;
  }
  // A key pressed and let go on the display, its events handled.
  static void Key(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.KeyDown(key, modifiers);
    vmbuitest::PumpPending();
    sim.KeyUp(key, modifiers);
    vmbuitest::PumpPending();
  }
  // A quick press: let go before any of its events is handled, as a fast
  // typist or a key sender does.
  static void QuickKey(int key) {
    wxUIActionSimulator sim;
    sim.KeyDown(key);
    sim.KeyUp(key);
    vmbuitest::PumpPending();
  }
  static void FocusList(CMainFrame* f) {
    f->Raise();
    ListWindow(f)->SetFocus();
    vmbuitest::PumpPending();
  }
  ::testing::AssertionResult Gone(const std::string& name) {
    return vmbuitest::PumpUntil([&] { return !fs::exists(folder_ / name); }, name + " deleted");
  }
  ::testing::AssertionResult Back(const std::string& name) {
    return vmbuitest::PumpUntil([&] { return fs::exists(folder_ / name); }, name + " back");
  }
  ::testing::AssertionResult Shown(CMainFrame* f, const std::string& name) {
    const std::string want = (folder_ / name).string();
    std::string path;
    return vmbuitest::PumpUntil(
        [&] { return f->GetViewerView()->GetCurrentPath(&path) && path == want && f->GetViewerView()->PictureReady(); },
        "viewer shows " + name);
  }
  static bool UndoOffered(CMainFrame* f) {
    CCmdUI ui(file_cmd::kUndo);
    f->OnCmdMsg(file_cmd::kUndo, CN_UPDATE_COMMAND_UI, &ui);
    return ui.m_bEnableChanged && ui.m_bEnabled && ui.m_strText.rfind("&Undo", 0) == 0;
  }
  void OpenViewerOn(CMainFrame* f, const std::string& name) {
    Select(f, {name});
    f->RouteCommand(viewer_cmd::kOpen);
    ASSERT_TRUE(f->IsViewerMode());
    ASSERT_TRUE(Shown(f, name));
    f->Raise();
    f->GetViewerView()->SetFocus();
    vmbuitest::PumpPending();
  }
  void LeaveViewer(CMainFrame* f) {
    f->RouteCommand(viewer::kCmdClose);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
    vmbuitest::PumpPending();
  }

  appcore::CPreferences prefs_;
  fs::path folder_;
};

}  // namespace undo_keys_gui

using undo_keys_gui::UndoAndKeysTest;

// Delete then Ctrl+Z, with the focus in the list and in the folder tree.
TEST_F(UndoAndKeysTest, CtrlZBringsBackWhatTheListDeletedWhereverTheFocusIs) {
  WritePictures({"a.jpg", "b.jpg", "c.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);

  Select(f, {"a.jpg"});
  FocusList(f);
  Key(WXK_DELETE);
  ASSERT_TRUE(Gone("a.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "b.jpg"));  // one file only
  EXPECT_TRUE(UndoOffered(f));
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("a.jpg"));

  Select(f, {"b.jpg"});
  FocusList(f);
  Key(WXK_DELETE);
  ASSERT_TRUE(Gone("b.jpg"));
  CTabContainer* tab = f->GetTabContainer();
  ASSERT_NE(tab, nullptr);
  tab->GetTree()->SetFocus();
  vmbuitest::PumpPending();
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("b.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "c.jpg"));

  // A Delete let go at once is still one deletion, and Ctrl+Z undoes it.
  Select(f, {"c.jpg"});
  FocusList(f);
  QuickKey(WXK_DELETE);
  ASSERT_TRUE(Gone("c.jpg"));
  vmbuitest::PumpPending();
  EXPECT_TRUE(UndoOffered(f));
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("c.jpg"));
}

// The viewer's Delete puts the shown picture in the trash with the same
// record as the list's: Ctrl+Z in the viewer or, after leaving it, in the
// browser brings it back. A picture turned before is no different.
TEST_F(UndoAndKeysTest, WhatTheViewerDeletedComesBackFromTheViewerAndFromTheBrowser) {
  WritePictures({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);

  OpenViewerOn(f, "b.jpg");
  f->RouteCommand(viewer_cmd::kDeleteShown);
  ASSERT_TRUE(Gone("b.jpg"));
  EXPECT_TRUE(Shown(f, "c.jpg"));  // the next one
  EXPECT_EQ(f->GetViewerView()->List().Count(), 3);
  EXPECT_TRUE(UndoOffered(f));
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("b.jpg"));

  f->RouteCommand(viewer_cmd::kDeleteShown);
  ASSERT_TRUE(Gone("c.jpg"));
  LeaveViewer(f);
  FocusList(f);
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("c.jpg"));

  // Turned, opened in the viewer, deleted there, brought back by Ctrl+Z.
  Select(f, {"d.jpg"});
  f->RouteCommand(browsecmd::kRotateRight);
  vmbuitest::PumpPending();
  const std::string turned = vmbtest::ReadFile(folder_ / "d.jpg");
  OpenViewerOn(f, "d.jpg");
  f->RouteCommand(viewer_cmd::kDeleteShown);
  ASSERT_TRUE(Gone("d.jpg"));
  Key('z', wxMOD_CONTROL);
  ASSERT_TRUE(Back("d.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(folder_ / "d.jpg"), turned);
  if (f->IsViewerMode()) LeaveViewer(f);
}

// An undo that cannot put the file back (its place is taken again) leaves
// the new file alone, offers no undo, and the next deletion undoes as usual.
TEST_F(UndoAndKeysTest, AnUndoThatFailedDoesNotStandInTheWayOfTheNext) {
  WritePictures({"a.jpg", "b.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  Select(f, {"a.jpg"});
  FocusList(f);
  Key(WXK_DELETE);
  ASSERT_TRUE(Gone("a.jpg"));
  vmbtest::WriteFile(folder_ / "a.jpg", "a new file in its place");
  Key('z', wxMOD_CONTROL);
  EXPECT_EQ(vmbtest::ReadFile(folder_ / "a.jpg"), "a new file in its place");
  EXPECT_FALSE(UndoOffered(f));

  vmbuitest::PumpUntil([&] { return f->GetFileView()->GetModel()->FindItem("b.jpg") >= 0; }, "b.jpg listed");
  Select(f, {"b.jpg"});
  FocusList(f);
  Key(WXK_DELETE);
  ASSERT_TRUE(Gone("b.jpg"));
  EXPECT_TRUE(UndoOffered(f));
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("b.jpg"));
}

// A file that appears before the chosen one moves it down the list: after
// the refresh the same file is chosen, and Delete deletes that one.
TEST_F(UndoAndKeysTest, ARefreshKeepsTheChosenFileByName) {
  WritePictures({"b.jpg", "c.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  Select(f, {"b.jpg"});
  WritePictures({"a.jpg"});
  f->SendMessage(WM_VMB_REFRESH, 0, 0);
  CFolderModel* model = f->GetFileView()->GetModel();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return model->FindItem("a.jpg") >= 0; }, "a.jpg listed"));
  vmbuitest::PumpPending();
  EXPECT_EQ(f->SelectedNames(), std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(List(f)->GetFocusIndex(), model->FindItem("b.jpg"));
  FocusList(f);
  Key(WXK_DELETE);
  ASSERT_TRUE(Gone("b.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "a.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "c.jpg"));
}

// "+" (Shift and the "=" key) and "=" on the main keyboard zoom in the
// viewer, as the keypad's "+" does.
TEST_F(UndoAndKeysTest, PlusAndEqualsOnTheMainKeyboardZoomTheViewer) {
  WritePictures({"a.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  OpenViewerOn(f, "a.jpg");
  auto zoom = [&] {
    vmbuitest::PumpPending();
    return f->GetStatusBar()->GetFieldsCount() > 3 ? f->GetStatusBar()->GetStatusText(3).utf8_string()
                                                   : std::string();
  };
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !zoom().empty(); }, "the zoom in the status bar"));
  const struct {
    int key;
    int modifiers;
  } keys[] = {{'=', wxMOD_NONE}, {'=', wxMOD_SHIFT}, {'+', wxMOD_NONE}, {WXK_NUMPAD_ADD, wxMOD_NONE}};
  for (const auto& k : keys) {
    const std::string before = zoom();
    Key(k.key, k.modifiers);
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return zoom() != before; }, "zoomed"))
        << "key " << k.key << " with " << k.modifiers << ": " << before;
  }
  LeaveViewer(f);
}

// Alt with the first menu's letter opens that menu; the list does not take
// the letter for its type-ahead.
TEST_F(UndoAndKeysTest, AltWithAMenuLetterOpensTheMenuNotTheListsTypeAhead) {
  WritePictures({"a.jpg", "f.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuLabel(0).Find('&'), 0);  // "&File"
  const int letter = wxTolower(bar->GetMenuLabel(0)[1]);
  bool opened = false;
  f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    if (e.GetMenu() == bar->GetMenu(0)) opened = true;
  });
  Select(f, {"a.jpg"});
  FocusList(f);
  Key(letter, wxMOD_ALT);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return opened; }, "the first menu open"));
  Key(WXK_ESCAPE);
  EXPECT_EQ(f->SelectedNames(), std::vector<std::string>{"a.jpg"});
}
