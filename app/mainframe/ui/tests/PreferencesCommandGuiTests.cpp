// The preferences dialog from the main window's menu: every page shown
// (a screenshot of each), and what OK does at once: a new thumbnail size
// redraws the list with thumbnails made for it, and browsing hidden files
// lists them in the list and their folders in the tree (and unticking it
// takes them away again); a new cache folder takes the shown folder.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailCache.h"
#include "browsertreeui/DirTree.h"
#include "browsertree/FolderNamespace.h"
#include "browsertreeui/LeftPane.h"
#include "browserui/BrowserList.h"
#include "mainframeui/MainFrame.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace prefs_command_gui {

constexpr UINT kCmdPreferences = 10017;
// Pages of the dialog's tree and their controls.
constexpr int kBrowserPage = 1;
constexpr int kThumbnailPage = 4;
constexpr int kBrowseHidden = 524;
constexpr int kThumbWidth = 541;

class PreferencesCommandTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    prefs_.Load(nullptr);
    prefs_.Width = prefs_.Height = 80;
    prefs_.Lock = 1;
    prefs_.UseExifThumbnail = 0;  // no question about EXIF thumbnails for a large cell
    CMainFrame::UsePreferences(&prefs_);
  }
  void TearDown() override {
    // Back to the browser first: the viewer asks before the program ends.
    if (g_pMainFrame && g_pMainFrame->IsViewerMode()) g_pMainFrame->GetViewerView()->Close();
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override {
    CMainFrame::UsePreferences(nullptr);
    browsertree::CDiskNamespace::SetShowHidden(false);
  }

  static CBrowserList* List(CMainFrame* f) { return f->GetFileView()->GetList(); }
  static std::vector<std::string> Listed(CMainFrame* f) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < List(f)->GetItemCount(); ++i) names.push_back(List(f)->NameAt(i));
    return names;
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // Every picture of the list has a thumbnail at least `minWidth` wide and
  // none wider than `maxWidth`.
  static bool ThumbnailsWithin(CMainFrame* f, int minWidth, int maxWidth) {
    CFolderModel* model = f->GetFileView()->GetModel();
    bool all = false;
    model->WithItems([&] {
      all = model->GetSize() > 0;
      for (int32_t i = 0; i < model->GetSize(); ++i) {
        const BROWSERITEM* item = model->GetItemAt(i);
        if (item->nKind != 1) continue;
        if (!item->thumb.Held()) {
          all = false;
          continue;
        }
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(item->thumb.Bytes().data());
        if (header->biWidth < minWidth || header->biWidth > maxWidth) all = false;
      }
    });
    return all;
  }
  static wxWindow* ShowPage(wxDialog* d, int index) {
    auto* tree = dynamic_cast<CTreePreferenceDialog*>(d);
    if (!tree || index >= tree->GetPageCount()) return nullptr;
    tree->SelectPage(index);
    return tree->GetPage(index)->GetPageWindow();
  }
  static void Set(wxWindow* page, int id, const std::string& value) {
    std::string why;
    EXPECT_TRUE(vmbuitest::DialogScript::SetControl(page, id, value, &why)) << id << ": " << why;
  }
  // Opens the dialog as the menu item does and plays the script on it.
  static void RunFromMenu(CMainFrame* f, vmbuitest::DialogScript& script) {
    script.Run(
        [f] {
          wxCommandEvent pick(wxEVT_MENU, static_cast<int>(kCmdPreferences));
          pick.SetEventObject(f->GetMenuBar());
          f->GetEventHandler()->ProcessEvent(pick);
          return static_cast<INT_PTR>(IDOK);
        },
        // Only catches a dialog that never ends: a script shoots up to ten
        // pages, each of which may wait the busy-machine limit for its paint.
        vmbuitest::kBusyMachineLimit * 10);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  }
  // The names under `folder` in the folder tree.
  static std::vector<std::string> TreeChildren(CMainFrame* f, const fs::path& folder) {
    browsertree::CFolderTreeModel& model = f->GetTabContainer()->GetTree()->Model();
    const browsertree::TreeItem item = model.FindItem(folder.string(), true);
    std::vector<std::string> names;
    if (const browsertree::TreeNode* node = model.Node(item)) {
      for (browsertree::TreeItem child : node->children) names.push_back(model.Node(child)->text);
    }
    return names;
  }

  appcore::CPreferences prefs_;
};

}  // namespace prefs_command_gui

using prefs_command_gui::PreferencesCommandTest;
using namespace prefs_command_gui;

TEST_F(PreferencesCommandTest, MenuItemOpensTheDialogWithEveryPage) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->GetMenuBar()->FindItem(static_cast<int>(kCmdPreferences)), nullptr);
  EXPECT_TRUE(Enabled(f, kCmdPreferences));
  const char* const names[] = {"general", "browser", "editor", "cache", "thumbnail-size",
                               "associate", "viewer", "display", "color-scheme", "camera-exif"};
  int pages = 0;
  vmbuitest::DialogScript script;
  for (int i = 0; i < 10; ++i) {
    script.Do([&, i](wxDialog* d) {
      ASSERT_NE(ShowPage(d, i), nullptr) << i;
      ++pages;
      vmbuitest::PumpPending();
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, std::string("frame-prefs-") + names[i]).empty());
    });
  }
  script.Press(IDCANCEL);
  RunFromMenu(f, script);
  EXPECT_EQ(pages, 10);
}

TEST_F(PreferencesCommandTest, NewThumbnailSizeRedrawsTheList) {
  const fs::path dir = vmbtest::MakeScratchDir("pictures");
  for (const char* name : {"a.jpg", "b.jpg"})
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(400, 300), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return ThumbnailsWithin(f, 1, 80); }, "thumbnails for the small cell"));

  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { Set(ShowPage(d, kThumbnailPage), kThumbWidth, "200"); }).Press(IDOK);
  RunFromMenu(f, script);
  EXPECT_EQ(prefs_.Width, 200);
  EXPECT_EQ(prefs_.Height, 200);
  EXPECT_EQ(List(f)->GetThumbSize().width, 200);
  EXPECT_EQ(List(f)->GetThumbSize().height, 200);
  // The thumbnails are made again for the larger cell and drawn.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return ThumbnailsWithin(f, 120, 200); }, "thumbnails for the new cell"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "frame-prefs-thumbnail-size-200").empty());
}

TEST_F(PreferencesCommandTest, BrowsingHiddenFilesRelistsTheListAndTheTree) {
  const fs::path dir = vmbtest::MakeScratchDir("home");
  fs::create_directories(dir / ".config");
  fs::create_directories(dir / "Trips");
  for (const char* name : {"a.jpg", ".secret.jpg"})
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(120, 90), vmbtest::PictureFormat::Jpeg);
  prefs_.BrowseHidden = 0;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  EXPECT_TRUE(Has(Listed(f), "a.jpg"));
  EXPECT_FALSE(Has(Listed(f), ".secret.jpg"));
  EXPECT_FALSE(Has(Listed(f), ".config"));
  EXPECT_EQ(TreeChildren(f, dir), std::vector<std::string>{"Trips"});

  for (const bool on : {true, false}) {
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* d) { Set(ShowPage(d, kBrowserPage), kBrowseHidden, on ? "1" : "0"); }).Press(IDOK);
    RunFromMenu(f, script);
    EXPECT_EQ(prefs_.BrowseHidden, on ? 1 : 0);
    const std::vector<std::string> listed = Listed(f);
    EXPECT_EQ(Has(listed, ".secret.jpg"), on);
    EXPECT_EQ(Has(listed, ".config"), on);
    EXPECT_TRUE(Has(listed, "a.jpg"));
    std::vector<std::string> tree = TreeChildren(f, dir);
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, on ? (std::vector<std::string>{".config", "Trips"}) : (std::vector<std::string>{"Trips"}));
  }
}

// The viewer's own Preferences item runs the same dialog; what it changed
// for the viewer (the wrap at the ends, the window's background put back
// to its default by the colour page) holds at once for the shown picture.
TEST_F(PreferencesCommandTest, ViewerItemAppliesTheViewerSettings) {
  constexpr UINT kCmdViewerPreferences = 10815;
  constexpr int kViewerPage = 6;
  constexpr int kColorPage = 8;
  constexpr int kRepeat = 521;
  constexpr int kDefaults = 581;
  const fs::path dir = vmbtest::MakeScratchDir("viewer");
  vmbtest::WritePicture(dir / "small.jpg", vmbtest::MakeGradient(100, 80), vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(dir / "other.jpg", vmbtest::MakeGradient(100, 80), vmbtest::PictureFormat::Jpeg);
  prefs_.RepeatContinuously = 0;
  prefs_.Resize = 1;
  prefs_.Enlarge = 0;
  prefs_.FullScreen = 0;
  prefs_.BackTexture->m_mode = 0;
  prefs_.BackTexture->m_colour = 0x00FF00;  // green
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  f->SelectListItem(0, TRUE, TRUE);
  f->EnterViewerMode();
  ASSERT_TRUE(f->IsViewerMode());
  viewer::CViewerView* v = f->GetViewerView();
  // A corner of the view, outside the small picture, shows the background.
  auto corner = [&](const std::string& name) {
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return v->PictureReady(); }, "the picture shown"));
    const fs::path shot = vmbuitest::SaveScreenshot(v, name);
    const wxImage image(shot.string());
    return image.IsOk() ? wxColour(image.GetRed(4, 4), image.GetGreen(4, 4), image.GetBlue(4, 4)) : wxColour();
  };
  EXPECT_EQ(corner("frame-prefs-viewer-before"), wxColour(0, 255, 0));
  EXPECT_FALSE(v->List().Wrap());
  EXPECT_TRUE(Enabled(f, kCmdViewerPreferences));

  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          Set(ShowPage(d, kViewerPage), kRepeat, "1");
          wxWindow* page = ShowPage(d, kColorPage);
          wxWindow* button = platform::FindDlgItem(page, kDefaults);
          ASSERT_NE(button, nullptr);
          wxCommandEvent click(wxEVT_BUTTON, kDefaults);
          click.SetEventObject(button);
          button->GetEventHandler()->ProcessEvent(click);
        })
      .Press(IDOK);
  script.Run(
      [f] {
        wxCommandEvent pick(wxEVT_MENU, static_cast<int>(kCmdViewerPreferences));
        f->GetEventHandler()->ProcessEvent(pick);
        return static_cast<INT_PTR>(IDOK);
      });  // the kit's limit: the dialog of a busy main window comes late
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(prefs_.RepeatContinuously, 1);
  EXPECT_TRUE(v->List().Wrap());
  EXPECT_EQ(prefs_.BackTexture->m_colour, 0x999999u);
  EXPECT_EQ(corner("frame-prefs-viewer-after"), wxColour(0x99, 0x99, 0x99));
}

// A new cache folder chosen while a folder is shown takes that folder's
// thumbnails from then on: at close they are kept there (the old cache keeps
// what was made while it was in use).
TEST_F(PreferencesCommandTest, NewCacheFolderKeepsTheShownFolder) {
  constexpr int kCachePage = 3;
  constexpr int kCacheFolder = 542;
  ASSERT_EQ(prefs_.SaveCache, 1);
  prefs_.SameFolder = 0;
  const fs::path newCache = vmbtest::MakeScratchDir("new-cache") / "thumbs";
  const fs::path dir = vmbtest::MakeScratchDir("pictures");
  for (const char* name : {"a.jpg", "b.jpg"})
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(200, 150), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return ThumbnailsWithin(f, 1, 80); }, "thumbnails made"));

  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { Set(ShowPage(d, kCachePage), kCacheFolder, newCache.string()); }).Press(IDOK);
  RunFromMenu(f, script);
  EXPECT_EQ(std::string(prefs_.GetCacheFolder()), newCache.string());
  // The shown folder goes into the new cache on the loader's next pass; on a
  // loaded machine that pass may still be queued when the test moves on.
  CFolderModel* model = f->GetFileView()->GetModel();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return model->HasCachedThumbnails(dir.string() + "/") == 1; },
                                    "the shown folder stored in the new cache"));
  CloseFrame(f);

  auto cached = [&](const std::string& cacheFolder) {
    CThumbnailCache cache;
    if (!cache.Open(cacheFolder, -1, FALSE)) return -1;
    const int has = cache.HasCachedData(dir.string() + "/", FALSE);
    cache.Close();
    return has;
  };
  EXPECT_EQ(cached(newCache.string()), 1) << "the shown folder's thumbnails in the new cache";
}
