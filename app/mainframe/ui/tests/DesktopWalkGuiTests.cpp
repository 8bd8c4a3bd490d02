// What a person meets on a small desktop: the main window on a 1024x768
// screen under a window manager, run at 96 dpi and again at 120 dpi (the
// desktop's text a quarter larger). Every menu of the bar is opened by its
// title with a picture chosen (the File menu at its fullest), and every
// submenu from its item; the preferences show each page, and the album's
// folders their dialog. No window, menu or control may lie past the screen
// or outside the window that holds it, no label may have less room than
// its text, and the toolkit may say nothing (the fixture fails a case on
// any complaint of the toolkit).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "mainframeui/AlbumCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/TextCodec.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace desktop_walk {

constexpr UINT kCmdPreferences = 10017;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

// The run's text size, for the screenshots' names.
std::string Dpi() {
  const char* scale = std::getenv("GDK_DPI_SCALE");
  return scale && std::string(scale) == "1.25" ? "120dpi" : "96dpi";
}

// The places of the rectangles not wholly on the screen.
std::vector<std::string> PastTheScreen(const std::vector<wxRect>& shown, const std::string& what) {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  std::vector<std::string> past;
  for (const wxRect& r : shown)
    if (!screen.Contains(r))
      past.push_back(what + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                     "x" + std::to_string(r.height) + " past the screen's " + std::to_string(screen.width) + "x" +
                     std::to_string(screen.height));
  return past;
}

// The top-level window's place on the screen with the window manager's
// frame around it (its title bar and borders).
wxRect OuterRect(wxWindow* window) {
  GtkWidget* widget = window->GetHandle();
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gdk) return window->GetScreenRect();
  GdkRectangle r{};
  gdk_window_get_frame_extents(gdk, &r);
  return wxRect(r.x, r.y, r.width, r.height);
}

// A window inside the screen's work area, its controls inside it and its
// labels whole.
::testing::AssertionResult ShowsWhole(wxWindow* window, const std::string& where) {
  std::vector<std::string> faults;
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect r = OuterRect(window);
  if (!area.Contains(r))
    faults.push_back(where + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                     "x" + std::to_string(r.height) + " past the work area");
  for (const auto& found : {vmbuitest::ControlsOutside(window, where), vmbuitest::CutLabels(window, where)})
    faults.insert(faults.end(), found.begin(), found.end());
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Lines(faults);
}

// The open menu and every popup shown lie on the screen; the menu shows
// all its items at once where the screen is tall enough for them. A menu
// taller than the screen scrolls inside it (the toolkit's arrows).
void CheckOpenMenu(wxMenu* menu, const std::string& where) {
  EXPECT_EQ(PastTheScreen(vmbuitest::MappedPopups(), where), std::vector<std::string>{});
  int least = 0, natural = 0;
  gtk_widget_get_preferred_height(menu->m_menu, &least, &natural);
  if (natural <= wxDisplay(0u).GetGeometry().height)
    EXPECT_TRUE(vmbuitest::ShownMenuFitsWhole(menu)) << where;
  else
    ::testing::Test::RecordProperty("scrolls: " + where, std::to_string(natural) + " pixels of items");
}

// Opens each submenu of the open menu from its item in turn, and theirs
// within them, each checked on the screen and whole, then closed again;
// answers how many were opened. An item that is greyed opens nothing.
int WalkSubmenus(wxMenu* menu, const std::string& where) {
  int opened = 0;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    wxMenu* sub = item->GetSubMenu();
    if (!sub || !item->IsEnabled()) continue;
    const std::string path = where + " > " + item->GetItemLabelText().utf8_string();
    SCOPED_TRACE(path);
    if (!vmbuitest::OpenSubmenu(menu, item)) {
      ADD_FAILURE() << path << " does not open";
      continue;
    }
    vmbuitest::PumpPending();
    ++opened;
    CheckOpenMenu(sub, path);
    opened += WalkSubmenus(sub, path);
    gtk_menu_shell_deselect(GTK_MENU_SHELL(menu->m_menu));
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !gtk_widget_get_mapped(sub->m_menu); }, path + " closed"));
  }
  return opened;
}

class DesktopWalkTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // One for the whole program: the display keeps the first one's mark.
    static vmbuitest::WindowManager manager;
    ASSERT_TRUE(manager.Running());
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override {
    if (programAlbum_) CVfsManager::Instance().InstallSource(std::move(programAlbum_));
  }

  // The main window, maximised on a first start, once the window manager
  // has given it its place: inside the screen.
  CMainFrame* MakeInside() {
    CMainFrame* f = Make();
    if (f)
      EXPECT_TRUE(vmbuitest::PumpUntil([&] { return PastTheScreen({OuterRect(f)}, "").empty(); },
                                        "the main window inside the screen"))
          << Lines(PastTheScreen({OuterRect(f)}, "the main window"));
    return f;
  }

  std::unique_ptr<CVfsSource> programAlbum_;
};

}  // namespace desktop_walk

using desktop_walk::DesktopWalkTest;
using namespace desktop_walk;

// Each menu of the bar opened by its title, each of its submenus from its
// item: all on the screen, none scrolling.
TEST_F(DesktopWalkTest, EveryMenuAndSubmenuOpensWholeOnTheScreen) {
  const fs::path folder = vmbtest::MakeScratchDir("walk");
  vmbtest::WritePicture(folder / "a.jpg", vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = MakeInside();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->GetFileView()->GetList()->GetItemCount() == 1; }, "the picture"));
  Select(f, {"a.jpg"});
  vmbuitest::PumpPending();
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  int submenus = 0;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    const std::string title = bar->GetMenuLabelText(i).utf8_string();
    SCOPED_TRACE(title);
    wxMenu* menu = bar->GetMenu(i);
    ASSERT_TRUE(vmbuitest::ClickMenuTitle(bar, i));
    vmbuitest::PumpPending();
    CheckOpenMenu(menu, title);
    EXPECT_FALSE(vmbuitest::SaveWholeScreen("walk_menu_" + std::to_string(i) + "_" + Dpi()).empty());
    submenus += WalkSubmenus(menu, title);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the menu closed"));
  }
  EXPECT_GE(submenus, 10);
}

// The preferences from the menu, each page in front in turn.
TEST_F(DesktopWalkTest, EveryPreferencesPageShowsWhole) {
  CMainFrame* f = MakeInside();
  ASSERT_NE(f, nullptr);
  int pages = 0;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    auto* tree = dynamic_cast<CTreePreferenceDialog*>(d);
    ASSERT_NE(tree, nullptr);
    for (int i = 0; i < tree->GetPageCount(); ++i) {
      ASSERT_TRUE(tree->SelectPage(i)) << i;
      vmbuitest::PumpPending();
      EXPECT_TRUE(ShowsWhole(d, "preferences page " + std::to_string(i)));
      ++pages;
    }
  });
  script.Press(IDCANCEL);
  script.Run(
      [f] {
        f->RouteCommand(kCmdPreferences);
        return static_cast<INT_PTR>(IDOK);
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(script.Errors().empty()) << Lines(script.Errors());
  EXPECT_GE(pages, 10);
}

// The album's folders dialog, from its menu item.
TEST_F(DesktopWalkTest, AlbumFoldersShowWhole) {
  const fs::path root = vmbtest::MakeScratchDir("album");
  AlbumEnvironment env;
  env.addDefaultFolder = [] { return 0; };
  env.isMediaFile = [](const std::string& path) { return platform::AsciiLower(path).ends_with(".png"); };
  auto album = std::make_unique<CVfsAlbumSource>(env);
  CVfsAlbumSource* source = album.get();
  CVfsManager& vfs = CVfsManager::Instance();
  programAlbum_ = vfs.InstallSource(std::move(album));
  CVfsAlbumRoot rootInfo("Album");
  ASSERT_TRUE(vfs.AddRoot(rootInfo));
  fs::create_directories(root / "db");
  ASSERT_TRUE(source->OpenDatabase((root / "db" / "DataBase.data").string()));
  CMainFrame* f = MakeInside();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Enabled(f, album_cmd::kAlbumFolders));
  bool shown = false;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    shown = true;
    vmbuitest::PumpPending();
    EXPECT_TRUE(ShowsWhole(d, "album folders"));
    EXPECT_FALSE(vmbuitest::SaveWholeScreen("walk_album_folders_" + Dpi()).empty());
  });
  script.Press(IDCANCEL);
  script.Run([f] {
    f->RouteCommand(album_cmd::kAlbumFolders);
    return static_cast<INT_PTR>(IDCANCEL);
  });
  EXPECT_TRUE(script.Errors().empty()) << Lines(script.Errors());
  EXPECT_TRUE(shown);
  CloseFrame(f);
  source->Close();
}
