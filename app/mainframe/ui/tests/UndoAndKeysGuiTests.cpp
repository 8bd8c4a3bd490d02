// What a person does with the keys in the main window, pressed for real
// (through the display server): Delete and Ctrl+Z from the list, the tree and
// the viewer, with a turned picture and after an undo that failed; the
// selection through a refresh; the viewer's zoom keys on the main keyboard
// (on a US and a German layout) and its Delete key; the thumbnail's menu;
// Alt with the first menu's letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "files/FileUndoHistory.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/FileCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ViewerCommands.h"
#include "mainframeui/EditorCommands.h"
#include "platform/ui/ToolkitIds.h"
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
  // A key pressed and let go on the display, the events that came through
  // meanwhile handled (a loaded display server may hand them over later:
  // wait on what the key does).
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
    EXPECT_TRUE(vmbuitest::BringToFront(f, "the frame active"));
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
    ASSERT_TRUE(vmbuitest::BringToFront(f, "the frame active"));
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
  const wxString viewerTitle = f->GetTitle();
  f->RouteCommand(viewer_cmd::kDeleteShown);
  ASSERT_TRUE(Gone("b.jpg"));
  EXPECT_TRUE(Shown(f, "c.jpg"));  // the next one
  EXPECT_EQ(f->GetViewerView()->List().Count(), 3);
  EXPECT_TRUE(UndoOffered(f));
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("b.jpg"));
  // The viewer stays with its own title, the picture back in its sequence
  // and shown again.
  EXPECT_TRUE(Shown(f, "b.jpg"));
  vmbuitest::PumpPending();  // the folder shown again behind the viewer
  ASSERT_TRUE(f->IsViewerMode());
  EXPECT_EQ(f->GetViewerView()->List().Count(), 4);
  EXPECT_EQ(f->GetTitle(), viewerTitle);
  vmbuitest::SaveScreenshot(f, "viewer_delete_undone");

  // Deleted again in the viewer, brought back from the browser.
  f->RouteCommand(viewer_cmd::kDeleteShown);
  ASSERT_TRUE(Gone("b.jpg"));
  LeaveViewer(f);
  FocusList(f);
  Key('z', wxMOD_CONTROL);
  EXPECT_TRUE(Back("b.jpg"));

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
  // The undo, tried once the key came through, is spent.
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !UndoOffered(f); }, "the undo tried"));
  EXPECT_EQ(vmbtest::ReadFile(folder_ / "a.jpg"), "a new file in its place");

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

// The viewer's zoom pane shows its whole text at every zoom, in the bar's
// font, with room for the field's margins.
TEST_F(UndoAndKeysTest, TheViewersZoomPaneShowsItsWholeText) {
  WritePictures({"a.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  OpenViewerOn(f, "a.jpg");
  CMainStatusBar* bar = f->GetStatusBar();
  auto zoom = [&] {
    vmbuitest::PumpPending();
    return bar->GetFieldsCount() > 3 ? bar->GetStatusText(3) : wxString();
  };
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !zoom().empty(); }, "the zoom in the status bar"));
  std::vector<std::string> cut;
  for (int step = 0; step < 8; ++step) {
    const wxString before = zoom();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(3, field));
    if (bar->GetTextExtent(before).x + 8 > field.width)
      cut.push_back(before.utf8_string() + " in " + std::to_string(field.width));
    Key('=', wxMOD_NONE);
    if (!vmbuitest::PumpUntil([&] { return zoom() != before; }, "zoomed")) break;
  }
  vmbuitest::SaveWholeScreen("viewer_zoom_pane");
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  LeaveViewer(f);
}

// The keys a keyboard really sends, through the display server: on a US
// layout "+" is Shift with the "=" key, on a German one a key of its own;
// "-" and the keypad's keys are the same on both. Each steps the zoom the
// way it says.
TEST_F(UndoAndKeysTest, PlusAndMinusZoomTheViewerOnUsAndGermanLayouts) {
  ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1 && command -v setxkbmap >/dev/null 2>&1"), 0)
      << "xdotool and setxkbmap are needed (scripts/packages.txt)";
  WritePictures({"a.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  OpenViewerOn(f, "a.jpg");
  auto zoom = [&] {
    vmbuitest::PumpPending();
    const std::string text = f->GetStatusBar()->GetFieldsCount() > 3 ? f->GetStatusBar()->GetStatusText(3).utf8_string()
                                                                       : std::string();
    const size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? -1.0 : std::stod(text.substr(digit));
  };
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return zoom() > 0; }, "the zoom in the status bar"));
  const struct {
    const char* layout;
    const char* key;
    int direction;
  } presses[] = {{"us", "plus", 1},    {"us", "minus", -1}, {"us", "equal", 1},  {"us", "KP_Subtract", -1},
                 {"us", "KP_Add", 1},  {"de", "plus", 1},   {"de", "minus", -1}, {"de", "KP_Add", 1},
                 {"de", "KP_Subtract", -1}};
  // The display's layout is put back however the test ends.
  struct UsAgain {
    ~UsAgain() { EXPECT_EQ(std::system("setxkbmap us"), 0); }
  } usAgain;
  std::string layout;
  for (const auto& p : presses) {
    if (layout != p.layout) {
      layout = p.layout;
      ASSERT_EQ(std::system(("setxkbmap " + layout).c_str()), 0);
      vmbuitest::PumpPending();
    }
    ASSERT_TRUE(vmbuitest::BringToFront(f, "the frame active"));
    f->GetViewerView()->SetFocus();
    const double before = zoom();
    ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + p.key).c_str()), 0);
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [&] { return p.direction > 0 ? zoom() > before : (zoom() > 0 && zoom() < before); }, "zoomed"))
        << p.key << " on " << p.layout << ": " << before << "% stays " << zoom() << "%";
  }
  LeaveViewer(f);
}

// Delete in the viewer, pressed on the keyboard, does what Edit > Delete
// does (the menu names the key): the picture goes to the trash, the next one
// is shown, and Ctrl+Z brings it back.
TEST_F(UndoAndKeysTest, TheDeleteKeyInTheViewerDeletesAndCtrlZBringsItBack) {
  ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is needed (scripts/packages.txt)";
  WritePictures({"a.jpg", "b.jpg", "c.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  OpenViewerOn(f, "b.jpg");
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const wxMenuItem* item = bar->FindItem(platform::ui::ToolkitId(viewer_cmd::kDeleteShown));
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->GetItemLabel().Find('\t'), wxNOT_FOUND) << item->GetItemLabel();
  // The Edit menu, opened and looked at: the item names its key.
  bool opened = false;
  f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    if (opened || e.GetMenu() != item->GetMenu()) return;
    opened = true;
    wxTheApp->CallAfter([] { vmbuitest::SaveWholeScreen("viewer_edit_menu"); });
  });
  Key('e', wxMOD_ALT);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return opened; }, "the Edit menu shown"));
  vmbuitest::PumpPending();
  for (int i = 0; i < 3 && f->IsMenuOpen(); ++i) {
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    vmbuitest::PumpUntil([&] { return !f->IsMenuOpen(); }, "the Edit menu closed", 2s);
  }
  // A loaded display server may close it later than the tries above looked.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !f->IsMenuOpen(); }, "the Edit menu closed"));
  f->GetViewerView()->SetFocus();
  vmbuitest::PumpPending();

  ASSERT_EQ(std::system("xdotool key --clearmodifiers Delete"), 0);
  EXPECT_TRUE(Gone("b.jpg"));
  EXPECT_TRUE(Shown(f, "c.jpg"));
  EXPECT_EQ(f->GetViewerView()->List().Count(), 2);
  EXPECT_TRUE(fs::exists(folder_ / "a.jpg"));
  EXPECT_TRUE(UndoOffered(f));
  ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+z"), 0);
  EXPECT_TRUE(Back("b.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "c.jpg"));
  LeaveViewer(f);
}

// A right click on a picture's thumbnail offers the picture editing of the
// Edit menu, the external editors and the auto-enhance entries; Rotate Right
// chosen there turns the file.
TEST_F(UndoAndKeysTest, TheThumbnailsMenuOffersPictureEditing) {
  WritePictures({"a.jpg"});
  CMainFrame* f = MakeBrowsing();
  ASSERT_NE(f, nullptr);
  for (const auto& group : f->CommandGroups()) {
    if (auto* editors = dynamic_cast<CEditorCommands*>(group.get())) {
      editors->m_editorSource = [] {
        CEditorCommands::EditorTable t{};
        t[1] = {1, "Paint", "/usr/bin/true"};
        return t;
      };
    }
  }
  wxWindow* thumbs = wxWindow::FindWindowByName("CThumbView", List(f));
  ASSERT_NE(thumbs, nullptr);
  std::vector<UINT> items;
  size_t enhancements = 0;
  // A menu that had nothing to choose by that letter is closed again. Timed
  // from the letter, not from the click: on a loaded machine the menu's
  // opening and its screenshot can take more than a few seconds, and a
  // menu closed before the letter came would turn nothing.
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [f](wxTimerEvent&) {
    if (f->IsMenuOpen()) EXPECT_EQ(std::system("xdotool key Escape"), 0);
  });
  f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    wxMenu* menu = e.GetMenu();
    if (!menu || !items.empty()) return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (!item->IsSeparator()) items.push_back(platform::ui::ProgramId(item->GetId()));
      if (item->GetSubMenu() && platform::ui::ProgramId(item->GetId()) == autoenhcmd::kAutoEnhanceMenu)
        enhancements = item->GetSubMenu()->GetMenuItemCount();
    }
    wxTheApp->CallAfter([&closer] {
      vmbuitest::SaveWholeScreen("thumbnail_context_menu");
      wxUIActionSimulator().Char('r');  // Rotate &Right
      closer.StartOnce(30000);
    });
  });
  f->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  f->Raise();
  wxUIActionSimulator mouse;
  mouse.MouseMove(vmbuitest::ScreenPoint(thumbs, wxPoint(30, 30)));
  vmbuitest::PumpPending();
  mouse.MouseClick(wxMOUSE_BTN_RIGHT);
  const auto width = [&] {
    wxLogNull quiet;
    const wxImage image(wxString::FromUTF8((folder_ / "a.jpg").string()), wxBITMAP_TYPE_JPEG);
    return image.IsOk() ? image.GetWidth() : 0;
  };
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return width() == 240; }, "the picture turned"));
  for (UINT id : {10402u, 10401u, 10416u, 10419u, 10415u, 10437u, autoenhcmd::kAutoEnhanceMenu})
    EXPECT_NE(std::find(items.begin(), items.end(), id), items.end()) << id;
  EXPECT_EQ(enhancements, f->GetMenuBar()->FindItem(platform::ui::ToolkitId(autoenhcmd::kAutoEnhanceMenu))->GetSubMenu()->GetMenuItemCount());
  EXPECT_GT(enhancements, 0u);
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
