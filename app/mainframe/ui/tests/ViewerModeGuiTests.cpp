// Viewer mode of the main window: a picture opened from the list takes the
// browser's place with the viewer's menu, keys, toolbar and status panes;
// the pictures are stepped through; the way back puts the focus on the
// picture shown last; full screen hides the menu and bars and brings them
// back, any number of times; the description bar under the picture, the
// right-button menu and the moves to the neighbouring folders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <zip.h>

#include "FrameGuiFixture.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "browserui/BrowserList.h"
#include "mainframeui/HelpCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ui/WindowSystem.h"
#include "mainframeui/ViewerCommands.h"
#include "metadataui/DescriptionBar.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "res/Vmb_Res.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Named: the test sources are compiled together.
namespace viewermode_test {

// Hears of the frame's mode changes as every command group does.
class ModeProbe : public CFrameCommands {
 public:
  explicit ModeProbe(CMainFrame& frame, std::vector<bool>* seen) : CFrameCommands(frame), m_seen(seen) {}
  void OnViewerModeChanged(bool viewer) override { m_seen->push_back(viewer); }

 private:
  std::vector<bool>* m_seen;
};

std::vector<UINT> Commands(const std::vector<ACCEL>& table) {
  std::vector<UINT> out;
  for (const ACCEL& a : table) out.push_back(a.cmd);
  return out;
}

class ViewerModeTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    prefs_.Resize = 1;
    prefs_.ZoomRatio = 1;
    prefs_.ConfirmWhenEndOfFolder = 0;  // the ends of the list stay where they are
    prefs_.ActionWhenEndOfFolder = prefs_.ActionWhenBeginOfFolder = 3;
    CMainFrame::UsePreferences(&prefs_);
    folder_ = vmbtest::MakeScratchDir("viewer-mode");
    for (int i = 0; i < 4; ++i) {
      const vmbtest::Picture p = vmbtest::MakeGradient(640, 480, 3, i * 60);
      vmbtest::WritePicture(folder_ / ("p" + std::to_string(i) + ".jpg"), p, vmbtest::PictureFormat::Jpeg);
    }
    vmbtest::WriteFile(folder_ / "notes.txt", "not a picture");
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override { CMainFrame::UsePreferences(nullptr); }
  CMainFrame* Make() {
    CMainFrame* f = OpenFrame();
    if (!f) return nullptr;
    f->AddCommands(std::make_unique<ModeProbe>(*f, &modes_));
    f->ActivateFrame(false);
    vmbuitest::PumpPending();
    EXPECT_TRUE(f->BrowseFolder(folder_.string() + "/"));
    vmbuitest::PumpPending();
    return f;
  }
  static CBrowserList* List(CMainFrame* f) { return f->GetFileView()->GetList(); }
  static int32_t IndexOf(CMainFrame* f, const char* name) { return f->GetFileView()->GetModel()->FindItem(name); }
  // A double click on the item, as the list reports it.
  static void Activate(CMainFrame* f, const char* name) {
    CBrowserList* list = List(f);
    const int32_t index = IndexOf(f, name);
    list->SelectOnly(index);
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    activated.SetEventObject(list);
    activated.m_itemIndex = index;
    activated.m_item.SetId(index);
    activated.m_item.SetText(name);
    list->GetEventHandler()->ProcessEvent(activated);
  }
  // A key pressed while the viewer has the focus.
  static void Press(CMainFrame* f, int key) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = key;
    e.SetEventObject(f->GetViewerView());
    f->GetEventHandler()->ProcessEvent(e);
    vmbuitest::PumpPending();
  }
  ::testing::AssertionResult Shown(CMainFrame* f, const std::string& name) {
    const std::string want = (folder_ / name).string();
    std::string path;
    ::testing::AssertionResult shown = vmbuitest::PumpUntil(
        [&] { return f->GetViewerView()->GetCurrentPath(&path) && path == want && f->GetViewerView()->PictureReady(); },
        "viewer shows " + name);
    if (!shown) shown << " (shown: " << path << ", ready " << f->GetViewerView()->PictureReady() << ")";
    return shown;
  }
  static ::testing::AssertionResult BrowserLayout(CMainFrame* f) {
    const struct {
      const char* what;
      bool ok;
    } checks[] = {
        {"browser mode", !f->IsViewerMode()},
        {"viewer hidden", !f->GetViewerView()->IsShown()},
        {"panes shown", f->GetUpperFrame()->IsShownOnScreen()},
        {"browser menu", f->GetMenuBar() != nullptr && f->GetMenuBar() != f->GetViewerMenuBar()},
        {"browser toolbar", f->IsControlBarVisible(kIdBrowserToolBar) != FALSE},
        {"no viewer toolbar", !f->IsControlBarVisible(kIdViewerToolBar)},
        {"status bar", f->GetStatusBar()->IsShown() && f->GetStatusBar()->GetDisplayMode() == 1},
    };
    for (const auto& c : checks) {
      if (!c.ok) return ::testing::AssertionFailure() << c.what;
    }
    return ::testing::AssertionSuccess();
  }

  appcore::CPreferences prefs_;
  fs::path folder_;
  std::vector<bool> modes_;
};

}  // namespace viewermode_test

using viewermode_test::Commands;
using viewermode_test::ViewerModeTest;

TEST_F(ViewerModeTest, DoubleClickOpensTheViewerAndTheWayBackFocusesTheLastPicture) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const std::vector<UINT> browserKeys = Commands(f->GetAccelerators());
  ASSERT_TRUE(BrowserLayout(f));

  Activate(f, "p1.jpg");
  ASSERT_TRUE(f->IsViewerMode());
  EXPECT_TRUE(f->Session().IsViewerMode());
  ASSERT_TRUE(Shown(f, "p1.jpg"));
  viewer::CViewerView* v = f->GetViewerView();
  EXPECT_EQ(v->List().Count(), 4);  // the pictures of the folder, not the text file
  EXPECT_EQ(f->GetActiveView(), v);
  EXPECT_TRUE(v->IsShownOnScreen());
  EXPECT_FALSE(f->GetUpperFrame()->IsShownOnScreen());
  ASSERT_NE(f->GetViewerMenuBar(), nullptr);
  EXPECT_EQ(f->GetMenuBar(), f->GetViewerMenuBar());
  // The maker's web pages have no address here: not in the viewer's Help
  // menu either, which is made when the viewer first shows.
  for (UINT id = helpcmd::kFirstWebPage; id <= helpcmd::kLastWebPage; ++id)
    EXPECT_EQ(f->GetViewerMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;
  EXPECT_TRUE(f->IsControlBarVisible(kIdViewerToolBar));
  EXPECT_FALSE(f->IsControlBarVisible(kIdBrowserToolBar));
  EXPECT_EQ(f->GetStatusBar()->GetDisplayMode(), 2);
  EXPECT_NE(Commands(f->GetAccelerators()), browserKeys);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetStatusBar()->GetMessageText() == "Picture 2 of 4"; },
                                   "the place in the list"));
  EXPECT_EQ(modes_, (std::vector<bool>{true}));

  // The toolbar's Slide Show button can be pressed on a list of pictures;
  // it starts the show, and pressed again stops it.
  // Its update says so itself: a button greyed while the viewer was not the
  // frame's view would otherwise stay grey.
  CCmdUI state(viewer::kCmdAutoAdvance);
  f->OnCmdMsg(viewer::kCmdAutoAdvance, CN_UPDATE_COMMAND_UI, &state);
  EXPECT_TRUE(state.m_bEnableChanged && state.m_bEnabled);
  f->RouteCommand(viewer::kCmdAutoAdvance);
  EXPECT_TRUE(v->AutoAdvance());
  f->RouteCommand(viewer::kCmdAutoAdvance);
  EXPECT_FALSE(v->AutoAdvance());

  // Keys and commands step through the folder.
  Press(f, WXK_RIGHT);
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  Press(f, WXK_PAGEDOWN);
  ASSERT_TRUE(Shown(f, "p3.jpg"));
  Press(f, WXK_RIGHT);  // the end of the list without wrapping stays
  ASSERT_TRUE(Shown(f, "p3.jpg"));
  v->Prefetch().WaitIdle();
  f->RouteCommand(viewer::kCmdPrevious);
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  EXPECT_TRUE(v->LastFromPrefetch());  // read ahead while p3 was shown
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_mode").empty());

  // Escape: back to the browser, the focus on the picture shown last.
  Press(f, WXK_ESCAPE);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(f->Session().IsViewerMode());
  EXPECT_TRUE(BrowserLayout(f));
  EXPECT_EQ(Commands(f->GetAccelerators()), browserKeys);
  EXPECT_EQ(List(f)->GetFocusIndex(), IndexOf(f, "p2.jpg"));
  EXPECT_EQ(List(f)->GetSelectedIndexes(), (std::vector<int32_t>{IndexOf(f, "p2.jpg")}));
  EXPECT_EQ(modes_, (std::vector<bool>{true, false}));

  // A second time: Enter through the Open command, the same viewer menu.
  wxMenuBar* viewerMenu = f->GetViewerMenuBar();
  f->RouteCommand(viewer_cmd::kOpen);
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  EXPECT_EQ(f->GetViewerMenuBar(), viewerMenu);
  EXPECT_EQ(f->GetMenuBar(), viewerMenu);
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  EXPECT_TRUE(BrowserLayout(f));
  EXPECT_EQ(Commands(f->GetAccelerators()), browserKeys);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_mode_back_in_browser").empty());
}

TEST_F(ViewerModeTest, SeveralSelectedPicturesOnlyAndTheSelectionKeptOnTheWayBack) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  List(f)->RestoreSelection({"p0.jpg", "notes.txt", "p2.jpg", "p3.jpg"}, "p0.jpg");
  const std::vector<int32_t> selected = List(f)->GetSelectedIndexes();
  ASSERT_EQ(selected.size(), 4u);
  CCmdUI ui(viewer_cmd::kOpen);
  f->OnCmdMsg(viewer_cmd::kOpen, CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_TRUE(ui.m_bEnabled);
  f->RouteCommand(viewer_cmd::kOpen);
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  EXPECT_EQ(f->GetViewerView()->List().Count(), 3);
  f->RouteCommand(viewer::kCmdNext);
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  EXPECT_EQ(List(f)->GetSelectedIndexes(), selected);
  EXPECT_EQ(List(f)->GetFocusIndex(), IndexOf(f, "p2.jpg"));
}

TEST_F(ViewerModeTest, FullScreenTwiceInAndOutRestoresMenuAndBars) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->SetFullScreen(0), 0);  // not on: nothing changes
  Activate(f, "p0.jpg");
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  const wxRect before = f->GetRect();
  for (int round = 0; round < 2; ++round) {
    f->RouteCommand(viewer::kCmdFullScreen);
    vmbuitest::PumpPending();
    ASSERT_TRUE(f->IsFullScreenMode()) << round;
    EXPECT_TRUE(f->IsFullScreen());
    EXPECT_EQ(f->GetMenuBar(), nullptr);
    EXPECT_FALSE(f->IsControlBarVisible(kIdViewerToolBar));
    EXPECT_FALSE(f->GetStatusBar()->IsShown());
    EXPECT_EQ(f->SetFullScreen(1), 0);  // on twice: the second changes nothing
    CCmdUI check(viewer::kCmdFullScreen);
    f->OnCmdMsg(viewer::kCmdFullScreen, CN_UPDATE_COMMAND_UI, &check);
    EXPECT_EQ(check.m_nCheck, 1);
    if (round == 0) {
      ASSERT_TRUE(Shown(f, "p0.jpg"));
      EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_full_screen").empty());
    }
    Press(f, WXK_F11);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsFullScreenMode(); }, "full screen left"));
    vmbuitest::PumpPending();
    EXPECT_FALSE(f->IsFullScreen());
    EXPECT_EQ(f->GetMenuBar(), f->GetViewerMenuBar());
    EXPECT_TRUE(f->IsControlBarVisible(kIdViewerToolBar));
    EXPECT_TRUE(f->GetStatusBar()->IsShown());
    EXPECT_TRUE(f->IsViewerMode());
  }
  // Wayland tells no program where its window is: there its size comes back.
  if (platform::ui::OnWayland())
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetSize() == before.GetSize(); }, "the frame's size back"))
        << f->GetSize().x << "x" << f->GetSize().y;
  else
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetRect() == before; }, "the frame's place back"));
  // Closing the viewer from full screen leaves both.
  f->RouteCommand(viewer::kCmdFullScreen);
  vmbuitest::PumpPending();
  ASSERT_TRUE(f->IsFullScreenMode());
  Press(f, WXK_ESCAPE);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(f->IsFullScreenMode());
  EXPECT_TRUE(BrowserLayout(f));
}

TEST_F(ViewerModeTest, APictureNamedOnTheCommandLineOpensInTheViewerAndAFolderLeavesIt) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenCommandLinePath((folder_ / "p3.jpg").string()));
  ASSERT_TRUE(f->IsViewerMode());
  ASSERT_TRUE(Shown(f, "p3.jpg"));
  // A later instance hands over another picture: it goes before the shown one.
  ASSERT_TRUE(f->OpenCommandLinePath((folder_ / "p0.jpg").string()));
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  EXPECT_EQ(f->GetViewerView()->List().Count(), 5);
  // A folder: back to the browser, which shows it.
  ASSERT_TRUE(f->OpenCommandLinePath(folder_.string()));
  vmbuitest::PumpPending();
  EXPECT_TRUE(BrowserLayout(f));
  EXPECT_EQ(f->GetCurrentFolder(), folder_.string() + "/");
  // A file that is no picture is only selected.
  ASSERT_TRUE(f->OpenCommandLinePath((folder_ / "notes.txt").string()));
  EXPECT_FALSE(f->IsViewerMode());
  EXPECT_EQ(f->FocusedName(), "notes.txt");
}

namespace viewermode_test {

// A point of a mouse message.
LPARAM MouseAt(int x, int y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

}  // namespace viewermode_test

TEST_F(ViewerModeTest, TheViewerDescriptionBarSavesAndItsContextMenuCommandsTakeTheFramesRoute) {
  // Ranked before the folder is shown, as the browser reads it.
  const std::string p1 = (folder_ / "p1.jpg").string();
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, p1.c_str(), DESCRANK_2), 1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  Activate(f, "p1.jpg");
  ASSERT_TRUE(Shown(f, "p1.jpg"));
  viewer::CViewerView* v = f->GetViewerView();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetStatusBar()->GetRank() == 2; }, "the picture's rank"))
      << f->GetStatusBar()->GetRank();

  // The bar under the picture: edited and saved, the description is the
  // picture's and the browser's list knows it.
  CDescriptionBar* bar = v->GetDescriptionBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetEditWnd(), nullptr);
  EXPECT_TRUE(bar->IsShownOnScreen());
  EXPECT_EQ(bar->GetPath(), p1);
  bar->GetEditWnd()->SetFocus();
  bar->GetEditWnd()->SetValue("Two boats");
  // Keys typed there are the text's: not the viewer's Delete of the file,
  // nor its arrows and space that page.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == bar->GetEditWnd(); }, "the edit's focus"));
  EXPECT_FALSE(f->GetAcceleratorTable()->IsOk());
  bar->GetEditWnd()->SetInsertionPointEnd();
  {
    wxUIActionSimulator keys;
    for (int key : {int{WXK_LEFT}, int{WXK_DELETE}, int{WXK_RIGHT}, int{WXK_SPACE}, int{'x'}}) keys.Char(key);
  }
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return bar->GetEditWnd()->GetValue() == "Two boat x"; }, "typed"))
      << bar->GetEditWnd()->GetValue();
  EXPECT_TRUE(fs::exists(p1));
  EXPECT_EQ(v->List().Count(), 4);
  EXPECT_TRUE(Shown(f, "p1.jpg"));
  // Typed through the frame's key hook as well.
  {
    wxKeyEvent del(wxEVT_CHAR_HOOK);
    del.m_keyCode = WXK_DELETE;
    del.SetEventObject(bar->GetEditWnd());
    f->GetEventHandler()->ProcessEvent(del);
    vmbuitest::PumpPending();
  }
  EXPECT_TRUE(fs::exists(p1));
  bar->GetEditWnd()->SetValue("Two boats");
  platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
  std::string stored;
  ASSERT_EQ(vmbDesc_LoadDesc(f->GetResourceHandle(), p1.c_str(), stored), 1);
  EXPECT_EQ(stored, "Two boats");
  CvmbDescList& descriptions = f->GetFileView()->GetModel()->Descriptions();
  const int entry = descriptions.fnFindItem(p1.c_str(), 0);
  ASSERT_GE(entry, 0);
  std::string listed;
  descriptions.fnGetAt(entry, 0)->fnGetItemText(listed);
  EXPECT_EQ(listed, "Two boats");
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_description_bar").empty());

  v->SetFocus();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->GetAcceleratorTable()->IsOk(); }, "the viewer's keys back"));

  // Its dialog button: the description dialog over the viewer's files, from
  // the shown one; what it saves shows in the bar.
  vmbuitest::DialogScript dialog;
  std::string first;
  dialog.Read(542, &first).Set(541, "Three boats").Press(581);
  dialog.Run([&] {
    platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdDialog));
    return IDOK;
  });
  EXPECT_TRUE(dialog.Errors().empty());
  EXPECT_NE(first.find("p1.jpg"), std::string::npos) << first;
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "Three boats");

  // The bars command hides and shows it, and its mark follows.
  auto barChecked = [&] {
    CCmdUI ui(11616);
    f->OnCmdMsg(11616, CN_UPDATE_COMMAND_UI, &ui);
    return ui.m_nCheck == 1;
  };
  EXPECT_TRUE(barChecked());
  f->RouteCommand(11616);
  EXPECT_FALSE(bar->IsShown());
  EXPECT_FALSE(v->IsDescriptionBarShown());
  EXPECT_FALSE(barChecked());
  f->RouteCommand(11616);
  EXPECT_TRUE(bar->IsShown());
  EXPECT_TRUE(barChecked());

  // The right button opens the menu over the picture; a user would see it.
  bool grabbed = false;
  wxTimer look;
  look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    vmbuitest::SaveWholeScreen("viewer_context_menu");
    grabbed = true;
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  look.StartOnce(700);
  v->SendMessage(WM_RBUTTONDOWN, 0, viewermode_test::MouseAt(200, 150));
  EXPECT_TRUE(grabbed);

  // A command chosen in it goes the frame's way, to the viewer first.
  std::vector<std::pair<int, bool>> states;
  v->SetPopupHook([&](wxMenu& menu, wxPoint) {
    menu.UpdateUI(f);
    for (int id : {11004, 11002, 11104}) states.emplace_back(id, menu.IsEnabled(id));
    wxCommandEvent chosen(wxEVT_MENU, 11004);
    chosen.SetEventObject(&menu);
    f->ProcessWindowEvent(chosen);
  });
  v->SendMessage(WM_RBUTTONDOWN, 0, viewermode_test::MouseAt(200, 150));
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  // Open With is carried by the frame's viewer file commands.
  EXPECT_EQ(states, (std::vector<std::pair<int, bool>>{{11004, true}, {11002, true}, {11104, true}}));
  v->SetPopupHook({});
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
}

TEST_F(ViewerModeTest, NextAndPreviousFolderSkipFoldersWithoutPicturesAndComeBack) {
  const fs::path parent = vmbtest::MakeScratchDir("viewer-folders");
  for (const char* name : {"a", "b", "c"}) fs::create_directories(parent / name);
  for (const char* name : {"a/a0.jpg", "a/a1.jpg", "c/c0.jpg", "c/c1.jpg"})
    vmbtest::WritePicture(parent / name, vmbtest::MakeGradient(320, 240, 3, 90), vmbtest::PictureFormat::Jpeg);
  vmbtest::WriteFile(parent / "b" / "notes.txt", "no pictures here");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder((parent / "a").string() + "/"));
  vmbuitest::PumpPending();
  Activate(f, "a1.jpg");
  viewer::CViewerView* v = f->GetViewerView();
  auto showing = [&](const fs::path& want) {
    std::string path;
    return vmbuitest::PumpUntil(
        [&] { return v->GetCurrentPath(&path) && path == want.string() && v->PictureReady(); },
        "viewer shows " + want.string());
  };
  ASSERT_TRUE(showing(parent / "a" / "a1.jpg"));
  CCmdUI ui(viewer::kCmdNextFolder);
  f->OnCmdMsg(viewer::kCmdNextFolder, CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_TRUE(ui.m_bEnabled);

  // Next folder: "b" has no picture, "c" gives its first.
  f->RouteCommand(viewer::kCmdNextFolder);
  ASSERT_TRUE(showing(parent / "c" / "c0.jpg"));
  EXPECT_EQ(v->List().Count(), 2);
  EXPECT_EQ(f->GetCurrentFolder(), (parent / "c").string() + "/");
  // Nothing after "c": the browser stays on it, the picture too.
  f->RouteCommand(viewer::kCmdNextFolder);
  ASSERT_TRUE(showing(parent / "c" / "c0.jpg"));
  EXPECT_EQ(f->GetCurrentFolder(), (parent / "c").string() + "/");
  // Previous folder: the last picture of "a".
  f->RouteCommand(viewer::kCmdPreviousFolder);
  ASSERT_TRUE(showing(parent / "a" / "a1.jpg"));
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
}

// In an album the rank is the one stored beside the picture itself.
TEST_F(ViewerModeTest, ThePictureOfAnAlbumShowsTheRankStoredBesideIt) {
  RegisterAlbumSourceFactory();
  const fs::path photos = vmbtest::MakeScratchDir("viewer-album");
  const fs::path picture = photos / "viewer_ranked.jpg";
  vmbtest::WritePicture(picture, vmbtest::MakeGradient(320, 240, 3, 30), vmbtest::PictureFormat::Jpeg);
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, picture.c_str(), DESCRANK_3), 1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* album = dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
  ASSERT_NE(album, nullptr);
  // The album lives as long as the process: what this test adds goes again.
  const std::unique_ptr<void, std::function<void(void*)>> cleanup(album, [&](void*) { album->RemoveByPath(picture.string()); });
  // So does its date filter: a case that left the calendar tab chosen left
  // the album narrowed to another month.
  album->SetDateFilter(0, 0, 0, 0, 0, 0);
  ASSERT_TRUE(album->AddFile(picture.string()));
  ASSERT_TRUE(f->BrowseFolder(album->GetRootName()));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return IndexOf(f, "viewer_ranked.jpg") >= 0; }, "the album's picture listed"));
  Activate(f, "viewer_ranked.jpg");
  ASSERT_TRUE(f->IsViewerMode());
  viewer::CViewerView* v = f->GetViewerView();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "the picture shown"));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->GetStatusBar()->GetRank() == 3; }, "the picture's own rank"))
      << f->GetStatusBar()->GetRank();
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
}

// A picture inside a zip archive is read from a temporary copy; the title
// still names it inside its archive.
TEST_F(ViewerModeTest, APictureFromAZipArchiveKeepsItsArchivePathInTheTitle) {
  const fs::path archive = vmbtest::MakeScratchDir("viewer-zip") / "trip.zip";
  {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const char* name : {"p0.jpg", "p1.jpg"}) {
      zip_source_t* src = zip_source_file(za, (folder_ / name).c_str(), 0, -1);
      ASSERT_NE(src, nullptr);
      ASSERT_GE(zip_file_add(za, name, src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(archive.string() + "/"));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return IndexOf(f, "p1.jpg") >= 0; }, "the archive listed"));
  Activate(f, "p1.jpg");
  ASSERT_TRUE(f->IsViewerMode());
  viewer::CViewerView* v = f->GetViewerView();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "the picture shown"));
  const std::string title = f->GetTitle().utf8_string();
  EXPECT_NE(title.find((archive / "p1.jpg").string()), std::string::npos) << title;
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_zip_title").empty());
  f->RouteCommand(viewer::kCmdClose);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
}

// Escape with one of the viewer's menus open closes the menu and nothing
// else, the next Escape leaves the viewer; the viewer closed by a command
// while a menu is open waits for the menu. No menu stays on the screen.
TEST_F(ViewerModeTest, EscapeWithAMenuOpenClosesOnlyTheMenu) {
  using vmbuitest::ClickMenuTitle;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  Activate(f, "p1.jpg");
  ASSERT_TRUE(Shown(f, "p1.jpg"));
  wxMenuBar* bar = f->GetViewerMenuBar();
  ASSERT_EQ(f->GetMenuBar(), bar);
  const int view = bar->FindMenu("View");
  ASSERT_GE(view, 0);
  vmbuitest::PumpPending();
  ASSERT_TRUE(vmbuitest::MappedPopups().empty());

  ASSERT_TRUE(ClickMenuTitle(bar, static_cast<size_t>(view)));
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("viewer_view_menu_open").empty());
  wxUIActionSimulator keys;
  keys.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the menu closed"));
  vmbuitest::PumpPending();
  EXPECT_TRUE(f->IsViewerMode()) << "Escape closed the viewer under its menu";
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("viewer_view_menu_escape").empty());
  keys.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "the viewer left"));
  EXPECT_TRUE(vmbuitest::MappedPopups().empty());

  // Closed by a command while its menu is open: the menu closes first.
  Activate(f, "p2.jpg");
  ASSERT_TRUE(Shown(f, "p2.jpg"));
  ASSERT_TRUE(ClickMenuTitle(bar, static_cast<size_t>(view)));
  f->PostMessage(WM_COMMAND, viewer::kCmdClose, 0);
  vmbuitest::PumpPending();
  keys.Char(WXK_ESCAPE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "the viewer left"));
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "no menu left"));
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("viewer_closed_under_its_menu").empty());
}

namespace viewermode_test {

// The columns and rows of the shot where the picture (pure green) shows.
struct DrawnExtent {
  int left = -1, right = -1, top = -1, bottom = -1;
  int Width() const { return left < 0 ? 0 : right - left + 1; }
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};
DrawnExtent GreenExtent(const wxImage& shot) {
  DrawnExtent e;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) {
      if (shot.GetGreen(x, y) < 150 || shot.GetRed(x, y) > 80 || shot.GetBlue(x, y) > 80) continue;
      if (e.left < 0 || x < e.left) e.left = x;
      if (x > e.right) e.right = x;
      if (e.top < 0) e.top = y;
      e.bottom = y;
    }
  }
  return e;
}

}  // namespace viewermode_test

// The program started on a photo: the picture is opened before the window
// is shown, and the window then comes up maximised (a fresh profile's
// layout). The viewer fills the maximised window, the title names the
// photo, the status bar gives its place in the list and the zoom it is
// drawn at, and the zoom shown is the zoom drawn.
TEST_F(ViewerModeTest, StartedOnAPhotoInAMaximisedWindowTheViewerFillsItAtTheZoomShown) {
  vmbuitest::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  const std::string app = appcore::LoadAppString(res::Vmb_Res::text::AppTitle);
  ASSERT_FALSE(app.empty());
  const wxString displayName = wxTheApp->GetAppDisplayName();
  wxTheApp->SetAppDisplayName(wxString::FromUTF8(app));
  struct NameBack {
    wxString name;
    ~NameBack() { wxTheApp->SetAppDisplayName(name); }
  } nameBack{displayName};
  // Larger than any screen, so that it is fitted into the window.
  vmbtest::Picture green;
  green.width = 2400;
  green.height = 1600;
  green.pixels.resize(static_cast<size_t>(green.width) * green.height * 3);
  for (size_t i = 0; i < green.pixels.size(); i += 3) green.pixels[i + 1] = 200;
  const fs::path photo = vmbtest::WritePicture(folder_ / "photo.jpg", green, vmbtest::PictureFormat::Jpeg);

  // As the program starts: the frame made, the photo opened, the frame shown.
  CMainFrame* f = OpenFrame();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenCommandLinePath(photo.string()));
  ASSERT_TRUE(f->IsViewerMode());
  // The viewer is left before the frame closes (a close in it asks first).
  struct LeaveViewer {
    ~LeaveViewer() {
      if (g_pMainFrame && g_pMainFrame->IsViewerMode()) g_pMainFrame->GetViewerView()->Close();
    }
  } leaveViewer;
  f->ActivateFrame(true);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->IsShownOnScreen() && f->IsMaximized(); }, "the frame maximised"));
  ASSERT_TRUE(Shown(f, "photo.jpg"));
  viewer::CViewerView* view = f->GetViewerView();
  // The viewer takes the frame's whole client area under its toolbar.
  const wxSize client = f->GetClientSize();
  const wxSize screen = wxGetDisplaySize();
  EXPECT_GT(client.x, screen.x * 9 / 10) << client.x << " of " << screen.x;
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] {
        // Within the docking manager's border of a pixel or two.
        const wxRect r = view->GetRect();
        return std::abs(r.width - client.x) <= 2 && std::abs(r.GetBottom() + 1 - client.y) <= 2;
      },
      "the viewer across the client area"))
      << view->GetRect().width << "x" << view->GetRect().height << " in " << client.x << "x" << client.y;
  EXPECT_EQ(f->GetTitle().utf8_string(), app + " - " + photo.string());
  wxStatusBar* status = f->GetStatusBar();
  EXPECT_EQ(status->GetStatusText(0).utf8_string(), "Picture 5 of 5");
  // The zoom the status bar gives, and the picture's width on the screen.
  auto zoomShown = [&] {
    const std::string text = status->GetStatusText(3).utf8_string();
    const size_t percent = text.find('%');
    size_t digits = percent;
    while (digits != std::string::npos && digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
    return percent == std::string::npos || digits == percent ? -1 : std::stoi(text.substr(digits, percent - digits));
  };
  const fs::path shotFile = vmbuitest::SaveScreenshot(view, "viewer_started_maximised");
  ASSERT_FALSE(shotFile.empty());
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(wxString::FromUTF8(shotFile.string()), wxBITMAP_TYPE_PNG));
  const viewermode_test::DrawnExtent drawn = viewermode_test::GreenExtent(shot);
  ASSERT_GT(drawn.Width(), 0) << "no picture in " << shotFile;
  const int zoom = zoomShown();
  EXPECT_NEAR(zoom, 100.0 * drawn.Width() / green.width, 1.0)
      << status->GetStatusText(3).utf8_string() << ", drawn " << drawn.Width() << " wide";
  // Fitted to the whole viewer: centred across it, and as tall as the room
  // above the description bar allows (a few pixels of margin).
  EXPECT_NEAR(drawn.left, shot.GetWidth() - 1 - drawn.right, 2) << drawn.left << ".." << drawn.right;
  EXPECT_GT(drawn.Height(), shot.GetHeight() * 8 / 10) << drawn.Height() << " of " << shot.GetHeight();
}

// A picture that cannot be read (an empty file) after one that was: the
// status bar gives its place in the list, and no longer the size and zoom
// of the picture before.
TEST_F(ViewerModeTest, AnUnreadablePictureTakesTheSizeAndZoomOffTheStatusBar) {
  vmbtest::WriteFile(folder_ / "empty.jpg", "");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  Activate(f, "p0.jpg");
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  wxStatusBar* status = f->GetStatusBar();
  EXPECT_NE(status->GetStatusText(1).utf8_string().find("640 x 480"), std::string::npos)
      << status->GetStatusText(1).utf8_string();
  f->GetViewerView()->GoFirst(false);
  ASSERT_TRUE(Shown(f, "empty.jpg"));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return status->GetStatusText(0).utf8_string() == "Picture 1 of 5"; },
                                   "the empty file's place in the status bar"))
      << status->GetStatusText(0).utf8_string();
  EXPECT_EQ(status->GetStatusText(1).utf8_string(), "");
  EXPECT_EQ(status->GetStatusText(3).utf8_string(), "");
  f->GetViewerView()->Close();
}

namespace viewermode_test {

// What the window shows of the viewer beside the picture: its title, the
// status bar's panes and texts, and whether a slider of the browser's
// panes (the preview's zoom) shows on the screen with it.
struct ViewerLook {
  std::string title;
  std::vector<int> widths;
  std::vector<std::string> texts;
  bool browserSlider = false;
};
void AnySliderShown(wxWindow* w, wxWindow* viewer, bool* shown) {
  if (w == viewer) return;
  if (dynamic_cast<wxSlider*>(w) && w->IsShownOnScreen()) *shown = true;
  for (wxWindow* child : w->GetChildren()) AnySliderShown(child, viewer, shown);
}
ViewerLook LookOf(CMainFrame* f) {
  ViewerLook look;
  look.title = f->GetTitle().utf8_string();
  wxStatusBar* status = f->GetStatusBar();
  for (int i = 0; i < status->GetFieldsCount(); ++i) {
    wxRect r;
    status->GetFieldRect(i, r);
    look.widths.push_back(r.width);
    look.texts.push_back(status->GetStatusText(i).utf8_string());
  }
  AnySliderShown(f, f->GetViewerView(), &look.browserSlider);
  return look;
}
std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += "[" + t + "]";
  return all;
}

}  // namespace viewermode_test

// A picture handed over by a second start while the browser shows: the
// window becomes the viewer's as it does for a picture opened from the list
// (its title, its status bar and nothing of the browser's panes beside
// it), and a picture opened from the list afterwards is the one the window
// names.
TEST_F(ViewerModeTest, AHandedOverPictureTakesTheWindowAsAnOpenedOneDoes) {
  using viewermode_test::Joined;
  using viewermode_test::LookOf;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->IsShownOnScreen(); }, "the frame shown"));
  auto wait = [&](CMainFrame* frame, const std::string& name, int place) {
    EXPECT_TRUE(Shown(frame, name));
    const std::string want = "Picture " + std::to_string(place) + " of 4";
    wxStatusBar* status = frame->GetStatusBar();
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return status->GetStatusText(0).utf8_string() == want; }, want))
        << Joined(LookOf(frame).texts);
    // The zoom arrives with the picture's drawing.
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return status->GetStatusText(3).utf8_string().find('%') != std::string::npos; },
                                     "the zoom in the status bar"))
        << Joined(LookOf(frame).texts);
    vmbuitest::PumpPending();
  };
  Activate(f, "p1.jpg");
  wait(f, "p1.jpg", 2);
  const viewermode_test::ViewerLook opened = LookOf(f);
  EXPECT_NE(opened.title.find((folder_ / "p1.jpg").string()), std::string::npos) << opened.title;
  EXPECT_FALSE(opened.browserSlider);
  Press(f, WXK_ESCAPE);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  vmbuitest::PumpPending();

  const std::string handed = (folder_ / "p2.jpg").string();
  ASSERT_TRUE(f->OpenCommandLinePath(handed));
  ASSERT_TRUE(f->IsViewerMode());
  wait(f, "p2.jpg", 3);
  const viewermode_test::ViewerLook look = LookOf(f);
  EXPECT_EQ(look.title, opened.title.substr(0, opened.title.find(" - ")) + " - " + handed);
  EXPECT_EQ(look.widths, opened.widths) << Joined(look.texts) << " against " << Joined(opened.texts);
  EXPECT_EQ(Joined(look.texts).find("object(s)"), std::string::npos) << Joined(look.texts);
  EXPECT_FALSE(look.browserSlider) << "a slider of the browser's panes shows beside the viewer";
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "viewer_after_hand_over").empty());

  // Back to the list, and another picture opened from it.
  Press(f, WXK_ESCAPE);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode(); }, "browser again"));
  vmbuitest::PumpPending();
  Activate(f, "p0.jpg");
  wait(f, "p0.jpg", 1);
  const viewermode_test::ViewerLook after = LookOf(f);
  EXPECT_NE(after.title.find((folder_ / "p0.jpg").string()), std::string::npos) << after.title;
  EXPECT_EQ(Joined(after.texts).find("p2.jpg"), std::string::npos) << Joined(after.texts);
  EXPECT_EQ(after.widths, opened.widths);
  f->GetViewerView()->Close();
}

// The viewer in full screen, left with Escape for the browser: every
// thumbnail in view is drawn again with its picture, none with a
// placeholder.
TEST_F(ViewerModeTest, BackFromTheFullScreenViewerEveryThumbnailInViewIsDrawn) {
  for (int i = 4; i < 15; ++i)
    vmbtest::WritePicture(folder_ / ("p" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(640, 480, 3, i * 17),
                          vmbtest::PictureFormat::Jpeg);
  fs::remove(folder_ / "notes.txt");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->IsShownOnScreen(); }, "the frame shown"));
  CBrowserList* list = List(f);
  auto allDrawn = [&](uint64_t after) {
    return vmbuitest::PumpUntil(
        [&] {
          return list->WindowPaints() > after && list->PaintedItems() > 1 &&
                 list->PaintedThumbs() == list->PaintedItems();
        },
        "every thumbnail in view drawn");
  };
  ASSERT_TRUE(allDrawn(0)) << list->PaintedThumbs() << " of " << list->PaintedItems();
  Activate(f, "p0.jpg");
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  Press(f, WXK_F11);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->IsFullScreenMode(); }, "full screen"));
  ASSERT_TRUE(Shown(f, "p0.jpg"));
  const uint64_t paints = list->WindowPaints();
  Press(f, WXK_ESCAPE);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsViewerMode() && !f->IsFullScreenMode(); }, "browser again"));
  EXPECT_TRUE(allDrawn(paints)) << list->PaintedThumbs() << " of " << list->PaintedItems();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "browser_back_from_full_screen").empty());
  EXPECT_TRUE(BrowserLayout(f));
}
