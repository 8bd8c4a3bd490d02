// The main window with file names that are not UTF-8 (bytes written by
// another system) in the list and the calendar, and the list's sort, shown
// kinds, frame style and view kept from one window to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "FrameGuiFixture.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/MainFrame.h"
#include "searchui/CalendarPane.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace layout_names_gui {

// "café.jpg" and "été" in Latin-1 bytes.
const std::string kLatinFile = "caf\xe9.jpg";
const std::string kLatinFolder = "\xe9t\xe9";

class LayoutAndNamesTest : public mainframetest::FrameGuiTest {
 protected:
  static CBrowserList* List(CMainFrame* f) { return f->GetFileView()->GetList(); }
  static CFolderModel* Model(CMainFrame* f) { return f->GetFileView()->GetModel(); }
  static std::vector<std::string> Listed(CMainFrame* f) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < List(f)->GetItemCount(); ++i) names.push_back(List(f)->NameAt(i));
    return names;
  }
  static int32_t Index(CMainFrame* f, const std::string& name) {
    const std::vector<std::string> names = Listed(f);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
  }
};

}  // namespace layout_names_gui

using layout_names_gui::LayoutAndNamesTest;
using layout_names_gui::kLatinFile;
using layout_names_gui::kLatinFolder;

// The chosen and focused names are the file's own bytes, and opening a
// folder so named goes into it (the list's display text of such a name is
// not the name).
TEST_F(LayoutAndNamesTest, NamesThatAreNotUtf8KeepTheirBytes) {
  const fs::path dir = vmbtest::MakeScratchDir("latin");
  vmbtest::WritePicture(dir / kLatinFile, vmbtest::MakeGradient(40, 30), vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(dir / "plain.jpg", vmbtest::MakeGradient(40, 30), vmbtest::PictureFormat::Jpeg);
  fs::create_directory(dir / kLatinFolder);
  std::ofstream(dir / kLatinFolder / "inside.txt") << "x";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  CBrowserList* list = List(f);

  const int32_t file = Index(f, kLatinFile);
  ASSERT_GE(file, 0);
  list->SelectOnly(file);
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_EQ(f->SelectedNames(), std::vector<std::string>{kLatinFile});
  EXPECT_EQ(f->FocusedName(), kLatinFile);
  // The same in the report view, where the control's rows hold display texts.
  f->RouteCommand(browsecmd::kSwitchListView);
  ASSERT_FALSE(list->IsIconView());
  EXPECT_EQ(f->SelectedNames(), std::vector<std::string>{kLatinFile});
  f->RouteCommand(browsecmd::kSwitchListView);

  // Opening the folder item browses into it, as the list sends it.
  const int32_t folder = Index(f, kLatinFolder);
  ASSERT_GE(folder, 0);
  list->SelectOnly(folder);
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
  activated.SetEventObject(list);
  activated.m_itemIndex = folder;
  activated.m_item.SetId(folder);
  activated.m_item.SetText(wxString::FromUTF8(kLatinFolder));
  list->GetEventHandler()->ProcessEvent(activated);
  EXPECT_EQ(f->GetCurrentFolder(), (dir / kLatinFolder).string() + "/");
  EXPECT_EQ(Listed(f), std::vector<std::string>{"inside.txt"});
  CloseFrame(f);
}

// Sort key and direction, shown kinds, frame style and report view are
// stored when the window closes and the next window comes up with them.
TEST_F(LayoutAndNamesTest, ListSettingsComeBackInTheNextWindow) {
  using namespace browsecmd;
  const fs::path dir = vmbtest::MakeScratchDir("layout");
  vmbtest::WritePicture(dir / "a_small.jpg", vmbtest::MakeGradient(16, 16), vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(dir / "b_large.bmp", vmbtest::MakeGradient(300, 200, 3, 7), vmbtest::PictureFormat::Bmp);
  vmbtest::WritePicture(dir / "c_middle.bmp", vmbtest::MakeGradient(120, 90, 3, 3), vmbtest::PictureFormat::Bmp);
  std::ofstream(dir / "tone.wav") << std::string(64, 'x');

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  const int style = List(f)->GetFrameStyle();
  ASSERT_TRUE(List(f)->IsIconView());
  f->RouteCommand(10207);  // by size
  f->RouteCommand(kSortDirection);
  f->RouteCommand(10224);  // audio off
  f->RouteCommand(kFrameStyle);
  f->RouteCommand(kSwitchListView);
  const DWORD kinds = Model(f)->GetDisplayTypes();
  ASSERT_EQ(kinds & BI_KIND_AUDIO, 0u);
  ASSERT_EQ(Model(f)->GetSortType(), SORT_SIZE);
  ASSERT_FALSE(Model(f)->GetAscending());
  CloseFrame(f);

  f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Model(f)->GetSortType(), SORT_SIZE);
  EXPECT_FALSE(Model(f)->GetAscending());
  EXPECT_EQ(Model(f)->GetDisplayTypes(), kinds);
  EXPECT_EQ(List(f)->GetFrameStyle() != 0, style == 0);
  EXPECT_FALSE(List(f)->IsIconView());
  // The first folder opens in that order, without the hidden kind.
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  EXPECT_EQ(Listed(f), (std::vector<std::string>{"b_large.bmp", "c_middle.bmp", "a_small.jpg"}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "layout_kept_report").empty());

  // And back: the defaults are stored as well.
  f->RouteCommand(10205);  // by name
  f->RouteCommand(kSortDirection);
  f->RouteCommand(10224);
  f->RouteCommand(kFrameStyle);
  f->RouteCommand(kSwitchListView);
  CloseFrame(f);
  f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Model(f)->GetSortType(), SORT_NAME);
  EXPECT_TRUE(Model(f)->GetAscending());
  EXPECT_NE(Model(f)->GetDisplayTypes() & BI_KIND_AUDIO, 0u);
  EXPECT_EQ(List(f)->GetFrameStyle() != 0, style != 0);
  EXPECT_TRUE(List(f)->IsIconView());
  CloseFrame(f);
}

// The calendar's picture of a day reads a photo whose name is not UTF-8.
TEST_F(LayoutAndNamesTest, CalendarDayPictureOfANameThatIsNotUtf8) {
  RegisterAlbumSourceFactory();
  const fs::path photos = vmbtest::MakeScratchDir("album");
  const fs::path exif = VMB_CAMERA_EXIF_DIR;
  fs::copy_file(exif / "CanonEOS450D.jpg", photos / "eos.jpg");  // taken 2008-04-15
  fs::copy_file(exif / "NikonD70.jpg", photos / "nik\xf6n.jpg");    // taken 2004-11-21
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* album = dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
  ASSERT_NE(album, nullptr);
  // The album lives as long as the process: what this test adds goes again.
  std::vector<std::string> added;
  const auto forget = [&] {
    for (const std::string& p : added) album->RemoveByPath(p);
  };
  const std::unique_ptr<void, std::function<void(void*)>> cleanup(album, [&](void*) { forget(); });
  for (const auto& entry : fs::directory_iterator(photos)) {
    added.push_back(entry.path().string());
    ASSERT_TRUE(album->AddFile(added.back()));
  }
  CTabContainer* tab = f->GetTabContainer();
  tab->SelectTab(CTabContainer::kCalendar);
  vmbuitest::PumpPending();
  auto* pane = dynamic_cast<CCalendarPane*>(tab->GetHostPage(CTabContainer::kCalendar));
  ASSERT_NE(pane, nullptr);
  pane->PreviousDate();
  vmbuitest::PumpPending();
  ASSERT_EQ(pane->Model().GetAlbumYear(), 2004);
  ASSERT_EQ(pane->Calendar()->GetSelectedDay(), 21);
  EXPECT_TRUE(pane->Calendar()->HasDayPicture(21));
  // The left pane's tab is kept for the next window: the calendar's chosen
  // day would narrow the album of the tests that come after.
  tab->SelectTab(CTabContainer::kTree);
  vmbuitest::PumpPending();
  CloseFrame(f);
}
