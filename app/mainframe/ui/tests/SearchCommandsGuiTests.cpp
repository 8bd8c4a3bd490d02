// The find and calendar pages in the main window: a search started from
// the find tab finds the files below the folder shown and the list shows
// the search folder with them, the pane disabled until the search ends; the
// calendar tab shows its pane; the find pane's own tabs leave the left pane
// on Find.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <memory>
#include <functional>

#include <wx/notebook.h>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/SearchCommands.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "searchui/CalendarPane.h"
#include "searchui/FindDialog.h"
#include "search/VfsSearchSource.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace search_commands_test {

std::string NoSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

class SearchCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  SearchCommandsTest() { mediaLists_ = false; }
};

}  // namespace search_commands_test

using search_commands_test::NoSlash;
using search_commands_test::SearchCommandsTest;

TEST_F(SearchCommandsTest, FindTabSearchFillsTheList) {
  const fs::path photos = vmbtest::MakeScratchDir("photos");
  for (int day = 1; day <= 3; ++day) {
    for (int i = 0; i < 2; ++i)
      vmbtest::WritePicture(photos / ("day" + std::to_string(day)) / ("IMG_" + std::to_string(i) + ".jpg"),
                            vmbtest::MakeGradient(64, 48, 3, day * 2 + i), vmbtest::PictureFormat::Jpeg);
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CTabContainer* tab = f->GetTabContainer();
  ASSERT_NE(tab, nullptr);
  tab->BrowsePath(photos.string());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return NoSlash(f->GetCurrentFolder()) == photos.string(); }, "the photos folder"))
      << f->GetCurrentFolder();
  tab->SelectTab(CTabContainer::kFind);
  vmbuitest::PumpPending();
  auto* pane = dynamic_cast<CFindDialog*>(tab->GetHostPage(CTabContainer::kFind));
  ASSERT_NE(pane, nullptr) << "the find tab holds the find pane";
  EXPECT_EQ(pane->LookInCombo()->GetValue().utf8_string(), photos.string()) << "the folder shown";

  pane->FileNameCombo()->SetValue("IMG_1");
  pane->StartSearch();
  const std::string root = CSearchCommands::SearchRoot();
  ASSERT_FALSE(root.empty());
  auto* search = dynamic_cast<CVfsSearchSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_SEARCH));
  ASSERT_NE(search, nullptr);
  auto* find = vmbuitest::FindControl<wxButton>(pane, CFindDialog::kFind);
  ASSERT_NE(find, nullptr);
  // The pane waits disabled until the search ends.
  EXPECT_FALSE(find->IsEnabled());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !search->IsSearching() && find->IsEnabled(); }, "the search's end"));
  // The list shows the search folder with the results.
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        CFileView* view = f->GetFileView();
        return NoSlash(f->GetCurrentFolder()) == root && view && view->GetModel() &&
               view->GetModel()->GetSize() == 3;
      },
      "the three results in the list"))
      << f->GetCurrentFolder();
  EXPECT_EQ(search->GetResultCount(), 3u);
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_window_find_results").empty());

  tab->SelectTab(CTabContainer::kCalendar);
  vmbuitest::PumpPending();
  EXPECT_NE(dynamic_cast<CCalendarPane*>(tab->GetHostPage(CTabContainer::kCalendar)), nullptr);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_window_calendar_tab").empty());
}

TEST_F(SearchCommandsTest, CalendarTabNarrowsTheAlbumByMonthAndDay) {
  // The program's album source, made by the manager when it first starts.
  RegisterAlbumSourceFactory();
  const fs::path photos = vmbtest::MakeScratchDir("album");
  const fs::path exif = VMB_CAMERA_EXIF_DIR;
  fs::copy_file(exif / "CanonEOS450D.jpg", photos / "canon.jpg");  // taken 2008-04-15
  fs::copy_file(exif / "NikonD70.jpg", photos / "nikon.jpg");      // taken 2004-11-21
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* album = dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
  ASSERT_NE(album, nullptr);
  // The album lives as long as the process: what this test adds goes again.
  const std::vector<std::string> added{(photos / "canon.jpg").string(), (photos / "nikon.jpg").string()};
  const std::unique_ptr<void, std::function<void(void*)>> cleanup(album, [&](void*) {
    for (const std::string& p : added) album->RemoveByPath(p);
  });
  for (const std::string& p : added) ASSERT_TRUE(album->AddFile(p));
  const std::string root = album->GetRootName();
  ASSERT_FALSE(root.empty());
  // What the album lists under its current filter.
  auto listed = [&] {
    std::vector<std::string> names;
    for (const WIN32_FIND_DATAA& data : VfsFolderEntries(CVfsManager::Instance(), root + "/*", platform::FindDots::kWithDots))
      names.push_back(data.cFileName);
    return names;
  };

  CTabContainer* tab = f->GetTabContainer();
  tab->SelectTab(CTabContainer::kCalendar);
  vmbuitest::PumpPending();
  auto* pane = dynamic_cast<CCalendarPane*>(tab->GetHostPage(CTabContainer::kCalendar));
  ASSERT_NE(pane, nullptr);
  // The latest month with photos, narrowed to its days with photos.
  EXPECT_EQ(pane->Model().GetAlbumYear(), 2008);
  EXPECT_EQ(pane->Model().GetAlbumMonth(), 4);
  EXPECT_EQ(listed(), std::vector<std::string>{"canon.jpg"});
  EXPECT_TRUE(pane->Calendar()->Grid().HasPhotos(15));

  // The previous date with photos: its month, its day chosen.
  pane->PreviousDate();
  vmbuitest::PumpPending();
  EXPECT_EQ(pane->Model().GetAlbumYear(), 2004);
  EXPECT_EQ(pane->Model().GetAlbumMonth(), 11);
  EXPECT_EQ(pane->Calendar()->GetSelectedDay(), 21);
  EXPECT_EQ(listed(), std::vector<std::string>{"nikon.jpg"});
  EXPECT_TRUE(pane->Calendar()->HasDayPicture(21)) << "the day shows its first photo";
  // The list shows the album, narrowed to the day.
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        CFileView* view = f->GetFileView();
        return NoSlash(f->GetCurrentFolder()) == root && view && view->GetModel() &&
               view->GetModel()->GetSize() == 1;
      },
      "the day's photo in the list"))
      << f->GetCurrentFolder();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_window_calendar_day").empty());

  // Leaving the tab takes the filter away.
  tab->SelectTab(CTabContainer::kTree);
  vmbuitest::PumpPending();
  EXPECT_EQ(listed().size(), 2u);
}

TEST_F(SearchCommandsTest, FindPaneTabsAreItsOwnAndTheStripStillSwitches) {
  const fs::path photos = vmbtest::MakeScratchDir("find-tabs");
  vmbtest::WritePicture(photos / "IMG_1.jpg", vmbtest::MakeGradient(64, 48, 3, 1), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CTabContainer* tab = f->GetTabContainer();
  ASSERT_NE(tab, nullptr);
  tab->BrowsePath(photos.string());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return NoSlash(f->GetCurrentFolder()) == photos.string(); }, "the folder"));
  tab->SelectTab(CTabContainer::kFind);
  vmbuitest::PumpPending();
  auto* pane = dynamic_cast<CFindDialog*>(tab->GetHostPage(CTabContainer::kFind));
  ASSERT_NE(pane, nullptr);
  auto* pages = vmbuitest::FindControl<wxNotebook>(pane, CFindDialog::kTabs);
  ASSERT_NE(pages, nullptr);

  // Description, Date and Name again, as clicks on the find pane's tabs
  // change them: the left pane stays on Find and the folder stays shown.
  for (const int page : {1, 2, 0}) {
    pages->SetSelection(static_cast<size_t>(page));
    vmbuitest::PumpPending();
    EXPECT_EQ(pages->GetSelection(), page);
    EXPECT_EQ(tab->GetCurrentTab(), CTabContainer::kFind) << "after the find pane's page " << page;
    EXPECT_EQ(tab->GetStrip()->GetSelection(), CTabContainer::kFind);
    EXPECT_EQ(NoSlash(f->GetCurrentFolder()), photos.string());
    if (page == 2) {
      EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "main_window_find_date_tab").empty());
    }
  }

  // The strip's own tabs still switch the pane.
  tab->GetStrip()->SetSelection(CTabContainer::kFavorites);
  vmbuitest::PumpPending();
  EXPECT_EQ(tab->GetCurrentTab(), CTabContainer::kFavorites);
  EXPECT_EQ(tab->GetStrip()->GetSelection(), CTabContainer::kFavorites);
}
