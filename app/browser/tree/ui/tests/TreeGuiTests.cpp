// The folder tree, the left tab pane and the favourites on a display of
// their own, over folders made for each test.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/splitter.h>
#include <wx/timer.h>
#include <wx/textctrl.h>

#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "browsertree/TreeState.h"
#include "browserui/BrowserList.h"
#include "browserui/FileViewHost.h"
#include "platform/Paths.h"
#include "notify/DeviceEvents.h"
#include "platform/Files.h"
#include "platform/ResourceLibrary.h"
#include "platform/VolumeMonitor.h"
#include "platform/Volumes.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace browsertree;
using vmbuitest::PumpUntil;
using namespace std::chrono_literals;

namespace {

// Without a desktop session bus GIO's trash works only through its local
// file system layer. Chosen before the toolkit starts.
const bool g_localVfs = setenv("GIO_USE_VFS", "local", 1) == 0;

class TreeGuiTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    appcore::BuildImageExtensionList();
    home_ = vmbtest::HomeDir();
    desktop_ = home_ / "Desktop";
    pictures_ = home_ / "Pictures";
    for (const char* d : {"Desktop/Projects", "Pictures/2024/Spring", "Pictures/2024/Summer", "Pictures/Trips/Alps",
                          "Pictures/Trips/Coast", "Documents"})
      fs::create_directories(home_ / d);
    for (int i = 0; i < 6; ++i)
      vmbtest::WritePicture(pictures_ / "2024" / ("photo" + std::to_string(i) + ".jpg"),
                            vmbtest::MakeGradient(160, 120, 3, i), vmbtest::PictureFormat::Jpeg);
  }
  void TearDown() override {
    vmbuitest::PumpPending();
    ResourceUiTest::TearDown();
  }

  TreeWorld World() {
    TreeWorld world;
    world.ns = &ns_;
    world.desktopPath = desktop_.string();
    world.places = {{"Home", home_.string()}, {"Pictures", pictures_.string()}};
    // The drives of the test's own world.
    world.drives = [root = vmbtest::TestRoot().string()] {
      std::vector<std::string> out;
      for (const platform::MountEntry& m : platform::DriveMounts(platform::ReadMountTable()))
        if (platform::IsPathInside(m.mountPoint, root)) out.push_back(m.mountPoint);
      return out;
    };
    return world;
  }

  // The main window's left pane beside the file list.
  void Open(bool withList = true) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Browser", wxDefaultPosition, wxSize(900, 560));
    auto* split = new wxSplitterWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    DirTreeHost treeHost;
    treeHost.mainWnd = mainWnd_;
    treeHost.browse = [this](const std::string& path, bool) {
      browsed_.push_back(path);
      return host_ ? host_->ListFolder(path) : true;
    };
    treeHost.currentFolder = [this] { return browsed_.empty() ? std::string() : browsed_.back(); };
    LeftPaneHost paneHost;
    paneHost.recent = &recent_;
    paneHost.favoritesFolder = (home_ / "Favorite").string();
    paneHost.askName = [this](std::string& name, const std::string&) {
      if (!nextName_.empty()) name = nextName_;
      nextName_.clear();
      return true;
    };
    pane_ = new CTabContainer(split, World(), treeHost, paneHost);
    if (withList) {
      host_ = new CFileViewHost(
          split, wxID_ANY, [](wxWindow* p) { return new wxTextCtrl(p, CFileViewHost::kIdPathBar, "path"); },
          [](wxWindow* p) { return new wxPanel(p, CFileViewHost::kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24)); });
      host_->GetList()->SetThumbSize({96, 90});
      split->SplitVertically(pane_, host_, 280);
    } else {
      split->Initialize(pane_);
    }
    frame_->Show();
    tree_ = pane_->GetTree();
  }
  void Close() {
    frame_->Destroy();
    wxTheApp->ProcessIdle();  // the frame goes now, saving the tree's state
    vmbuitest::PumpPending();
    frame_ = nullptr;
    pane_ = nullptr;
    tree_ = nullptr;
    host_ = nullptr;
  }
  std::string SelectedPath() { return tree_->Model().GetItemPath(tree_->GetSelectedTreeItem()); }
  std::vector<std::string> ChildTexts(TreeItem item) {
    std::vector<std::string> out;
    wxTreeItemIdValue cookie;
    const wxTreeItemId id = tree_->IdOf(item);
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      out.push_back(tree_->GetItemText(c).utf8_string());
    return out;
  }
  wxPoint Centre(TreeItem item) {
    wxRect rect;
    tree_->GetBoundingRect(tree_->IdOf(item), rect, true);
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }

  CDiskNamespace ns_;
  fs::path home_, desktop_, pictures_;
  wxFrame* frame_ = nullptr;
  CTabContainer* pane_ = nullptr;
  HWND mainWnd_ = nullptr;  // where the pane's refresh requests go
  CDirTree* tree_ = nullptr;
  CFileViewHost* host_ = nullptr;
  appcore::CRecentList recent_;
  std::vector<std::string> browsed_;
  std::string nextName_;
};

// First of the tests: GIO keeps the data folder (and with it the trash) of
// the first test of the process.
TEST_F(TreeGuiTest, NewFolderRenameDeleteAndRestore) {
  Open(false);
  tree_->SelectStartFolder(pictures_.string());
  const TreeItem trips = tree_->Model().FindItem((pictures_ / "Trips").string(), true);
  tree_->SetContextItem(trips);
  tree_->CreateNewFolder();
  tree_->SetContextItem(trips);
  tree_->CreateNewFolder();
  EXPECT_TRUE(fs::is_directory(pictures_ / "Trips/New Folder"));
  EXPECT_TRUE(fs::is_directory(pictures_ / "Trips/New Folder (2)"));
  // The new folder is chosen and its label opens for a name.
  EXPECT_EQ(SelectedPath(), (pictures_ / "Trips/New Folder (2)").string());
  ASSERT_TRUE(PumpUntil([&] { return tree_->GetEditControl() != nullptr; }, "the label editor"));
  tree_->EndEditLabel(tree_->GetSelection(), true);
  vmbuitest::PumpPending();

  const TreeItem created = tree_->GetSelectedTreeItem();
  ASSERT_TRUE(tree_->ApplyLabel(created, "Lakes"));
  EXPECT_TRUE(fs::is_directory(pictures_ / "Trips/Lakes"));
  EXPECT_EQ(SelectedPath(), (pictures_ / "Trips/Lakes").string());
  EXPECT_EQ(browsed_.back(), (pictures_ / "Trips/Lakes").string());

  {
    // Names that would leave the folder are refused, and the label opens again.
    vmbuitest::MessageBoxRecorder boxes;
    const TreeItem lakes = tree_->GetSelectedTreeItem();
    EXPECT_FALSE(tree_->ApplyLabel(lakes, "../Escaped"));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(fs::exists(pictures_ / "Escaped"));
    EXPECT_TRUE(fs::is_directory(pictures_ / "Trips/Lakes"));
    ASSERT_TRUE(PumpUntil([&] { return tree_->GetEditControl() != nullptr; }, "the label editor again"));
    tree_->EndEditLabel(tree_->GetSelection(), true);
    vmbuitest::PumpPending();
  }
  wxTheApp->ProcessIdle();  // closed label editors go
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "folder_tree_edit").empty());

  // Deleting the chosen folder puts it in the trash and chooses the next one.
  const TreeItem lakes = tree_->GetSelectedTreeItem();
  const TreeItem next = tree_->Model().NextSibling(lakes);
  const std::string nextPath = tree_->Model().GetItemPath(next);
  tree_->DeleteFolder(false);
  EXPECT_FALSE(fs::exists(pictures_ / "Trips/Lakes"));
  EXPECT_EQ(SelectedPath(), nextPath);
  const TreeItem tripsNow = tree_->Model().FindItem((pictures_ / "Trips").string(), false);
  const std::vector<std::string> after = ChildTexts(tripsNow);
  EXPECT_EQ(std::count(after.begin(), after.end(), "Lakes"), 0);

  const char* data = getenv("XDG_DATA_HOME");
  const fs::path trash = (data && *data ? fs::path(data) : home_ / ".local/share") / "Trash/info/Lakes.trashinfo";
  ASSERT_TRUE(fs::exists(trash));
  ASSERT_TRUE(platform::RestoreFromTrash(trash.c_str()));
  tree_->RefreshPath((pictures_ / "Trips").string(), true);
  EXPECT_NE(tree_->Model().FindChild(tree_->Model().FindItem((pictures_ / "Trips").string(), false), "Lakes"), 0);
}

TEST_F(TreeGuiTest, BrowsesTheChosenFolderAndRestoresTheStateAfterARestart) {
  Open();
  tree_->SelectStartFolder("");  // nothing saved: the pictures folder
  EXPECT_EQ(SelectedPath(), pictures_.string());
  ASSERT_FALSE(browsed_.empty());
  EXPECT_EQ(browsed_.back(), pictures_.string());
  // Lazy: below the pictures nothing is read until it opens.
  const TreeItem year = tree_->Model().FindItem((pictures_ / "2024").string(), false);
  EXPECT_TRUE(tree_->Model().Node(year)->children.empty());
  EXPECT_TRUE(tree_->ItemHasChildren(tree_->IdOf(year)));

  ASSERT_TRUE(tree_->BrowseTo((pictures_ / "2024/Summer").string()));
  EXPECT_EQ(browsed_.back(), (pictures_ / "2024/Summer").string());
  EXPECT_TRUE(tree_->IsExpanded(tree_->IdOf(year)));
  EXPECT_EQ(ChildTexts(year), (std::vector<std::string>{"Spring", "Summer"}));
  // A path whose end is missing selects the deepest folder there is.
  ASSERT_TRUE(tree_->BrowseTo((pictures_ / "Trips/Gone/Deeper").string()));
  EXPECT_EQ(SelectedPath(), (pictures_ / "Trips").string());
  ASSERT_TRUE(tree_->BrowseTo((pictures_ / "2024").string()));
  ASSERT_TRUE(PumpUntil([&] { return host_->GetModel()->GetSize() == 8; }, "the list of 2024"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "folder_tree_main_window").empty());
  Close();
  {
    std::vector<std::string> chain;
    ASSERT_TRUE(LoadTreeState(chain));
    EXPECT_EQ(chain, (std::vector<std::string>{pictures_.string(), (pictures_ / "2024").string()}));
  }

  // The next run opens where this one closed.
  browsed_.clear();
  Open();
  tree_->SelectStartFolder("");
  EXPECT_EQ(SelectedPath(), (pictures_ / "2024").string());
  EXPECT_EQ(browsed_.back(), (pictures_ / "2024").string());
  EXPECT_EQ(pane_->GetCurrentTab(), CTabContainer::kTree);
}

TEST_F(TreeGuiTest, DraggingAFolderOntoAnotherMovesIt) {
  Open(false);
  tree_->SelectStartFolder(pictures_.string());
  const TreeItem trips = tree_->Model().FindItem((pictures_ / "Trips").string(), true);
  const TreeItem year = tree_->Model().FindItem((pictures_ / "2024").string(), true);
  vmbuitest::PumpPending();
  const std::vector<std::string> dragged{(pictures_ / "2024/Spring").string()};
  // One drive: move; the same over the trash is refused.
  EXPECT_EQ(tree_->DragOver(Centre(trips), wxDragCopy, dragged), wxDragMove);
  EXPECT_TRUE(tree_->DropAt(Centre(trips), dragged, wxDragMove));
  EXPECT_TRUE(fs::is_directory(pictures_ / "Trips/Spring"));
  EXPECT_FALSE(fs::exists(pictures_ / "2024/Spring"));
  EXPECT_NE(tree_->Model().FindChild(trips, "Spring"), 0);
  tree_->RefreshPath((pictures_ / "2024").string(), true);
  EXPECT_EQ(ChildTexts(year), std::vector<std::string>{"Summer"});
}

TEST_F(TreeGuiTest, FavouritesAddedReorderedAndReloaded) {
  Open();
  tree_->SelectStartFolder(pictures_.string());
  for (const char* f : {"2024", "Trips", "Trips/Alps"}) {
    tree_->SetContextItem(tree_->Model().FindItem((pictures_ / f).string(), true));
    pane_->OnCommand(fav_cmd::kAddFromTree);
  }
  // A favourite of a disc that is out.
  fs::create_symlink("/media/cdrom-not-here/Photos", home_ / "Favorite" / "Old disc.lnk");
  pane_->SelectTab(CTabContainer::kFavorites);
  CFavoriteWnd* fav = pane_->GetFavorites();
  ASSERT_NE(fav, nullptr);
  ASSERT_EQ(fav->List()->GetItemCount(), 4);
  // The first dropped on the lower half of the third.
  ASSERT_TRUE(fav->DropFavorite(0, 2, true));
  auto names = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < fav->List()->GetItemCount(); ++i) out.push_back(fav->List()->GetItemText(i).utf8_string());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Trips", "Alps", "2024", "Old disc"}));
  EXPECT_EQ(vmbtest::ReadFile(home_ / "Favorite/Favorite.lst"), "Trips\r\nAlps\r\n2024\r\nOld disc\r\n");
  {
    // Opening the absent disc's favourite says so and keeps it.
    vmbuitest::MessageBoxRecorder boxes;
    fav->List()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fav->OpenSelected();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(fav->List()->GetItemCount(), 4);
    EXPECT_TRUE(fs::is_symlink(home_ / "Favorite/Old disc.lnk"));
  }
  fav->List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  fav->OpenSelected();
  EXPECT_EQ(SelectedPath(), (pictures_ / "Trips/Alps").string());
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "favourites_page").empty());
  Close();

  Open(false);
  pane_->SelectTab(CTabContainer::kFavorites);
  fav = pane_->GetFavorites();
  EXPECT_EQ(names(), (std::vector<std::string>{"Trips", "Alps", "2024", "Old disc"}));
}

// The favourites page's context menu (the menu bar's favourites cannot be
// right-clicked here): its commands act on the clicked favourite; a menu
// left without a choice puts the selection back.
TEST_F(TreeGuiTest, FavouritesContextMenuDeletesAndRenames) {
  Open();
  tree_->SelectStartFolder(pictures_.string());
  for (const char* f : {"2024", "Trips"}) {
    tree_->SetContextItem(tree_->Model().FindItem((pictures_ / f).string(), true));
    pane_->OnCommand(fav_cmd::kAddFromTree);
  }
  pane_->SelectTab(CTabContainer::kFavorites);
  CFavoriteWnd* fav = pane_->GetFavorites();
  ASSERT_NE(fav, nullptr);
  ASSERT_EQ(fav->List()->GetItemCount(), 2);
  auto choose = [](UINT id, std::vector<UINT>* offered = nullptr) {
    return [id, offered](wxMenu& menu) {
      if (offered)
        for (wxMenuItem* item : menu.GetMenuItems())
          if (!item->IsSeparator()) offered->push_back(platform::ui::ProgramId(item->GetId()));
      return id ? platform::ui::ToolkitId(id) : 0;
    };
  };
  auto selected = [&] { return fav->List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
  fav->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

  // No choice: the selection goes back to the first.
  std::vector<UINT> offered;
  fav->ShowContextMenu(1, wxPoint(5, 5), choose(0, &offered));
  EXPECT_EQ(offered, (std::vector<UINT>{fav_cmd::kOpen, fav_cmd::kRefresh, fav_cmd::kDelete, fav_cmd::kRename,
                                        fav_cmd::kShowTree}));
  EXPECT_EQ(selected(), 0);

  // Rename starts editing the clicked favourite's name.
  fav->ShowContextMenu(1, wxPoint(5, 5), choose(fav_cmd::kRename));
  vmbuitest::PumpPending();
  EXPECT_EQ(selected(), 1);
  EXPECT_NE(fav->List()->GetEditControl(), nullptr);
  fav->List()->EndEditLabel(true);
  vmbuitest::PumpPending();
  ASSERT_TRUE(fav->ApplyName(1, "Holidays"));
  EXPECT_TRUE(fs::is_symlink(home_ / "Favorite/Holidays.lnk"));
  EXPECT_FALSE(fs::exists(home_ / "Favorite/Trips.lnk"));

  // Delete removes the clicked favourite's shortcut.
  fav->ShowContextMenu(0, wxPoint(5, 5), choose(fav_cmd::kDelete));
  vmbuitest::PumpPending();
  EXPECT_FALSE(fs::exists(home_ / "Favorite/2024.lnk"));
  ASSERT_EQ(fav->List()->GetItemCount(), 1);
  EXPECT_EQ(fav->List()->GetItemText(0).utf8_string(), "Holidays");

  // The folder tree again.
  fav->ShowContextMenu(0, wxPoint(5, 5), choose(fav_cmd::kShowTree));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return pane_->GetCurrentTab() == CTabContainer::kTree; }, "tree tab"));
  Close();
}

TEST_F(TreeGuiTest, RecentFoldersDropMissingOnesAndOpen) {
  Open();
  tree_->SelectStartFolder(pictures_.string());
  for (const fs::path& p : {pictures_ / "2024", home_ / "gone", pictures_ / "Trips/Coast"}) recent_.Add(p.c_str());
  pane_->SelectTab(CTabContainer::kRecent);
  CRecentWnd* recent = pane_->GetRecent();
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->Paths(), (std::vector<std::string>{(pictures_ / "Trips/Coast").string(), (pictures_ / "2024").string()}));
  EXPECT_EQ(recent_[1], (pictures_ / "2024").string());
  recent->List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  recent->OpenSelected();
  EXPECT_EQ(SelectedPath(), (pictures_ / "2024").string());
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "recent_folders_page").empty());
}

// Refresh requests that wait together give one refresh.
TEST_F(TreeGuiTest, FiveRefreshPostsInARowGiveOneRefresh) {
  struct Counter : platform::ui::MessageTarget {
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
      if (msg == WM_VMB_TREE_REFRESH) ++count;
      return 0;
    }
    int count = 0;
  } main;
  for (int i = 0; i < 5; ++i) platform::ui::PostMessageCollapsed(main.GetSafeHwnd(), WM_VMB_TREE_REFRESH, 0, 0);
  vmbuitest::PumpPending();
  EXPECT_EQ(main.count, 1);
}

// The favourites page asks the main window to refresh after its own
// changes, but not when the main window's refresh reaches it: the two would
// ask each other for ever.
TEST_F(TreeGuiTest, FavouritesRefreshedByTheMainWindowDoNotAskItAgain) {
  struct Counter : platform::ui::MessageTarget {
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
      if (msg == WM_VMB_TREE_REFRESH) ++count;
      return 0;
    }
    int count = 0;
  } main;
  mainWnd_ = main.GetSafeHwnd();
  Open();
  pane_->SelectTab(CTabContainer::kFavorites);
  ASSERT_NE(pane_->GetFavorites(), nullptr);
  vmbuitest::PumpPending();
  main.count = 0;
  pane_->RefreshActiveTab();
  vmbuitest::PumpPending();
  EXPECT_EQ(main.count, 0);
  pane_->GetFavorites()->RefreshAll();
  vmbuitest::PumpPending();
  EXPECT_EQ(main.count, 1);
  Close();
}

// A drive mounted while the program runs appears in the tree and goes when
// it is unmounted. The test mounts a memory file system in a mount
// namespace of its own.
TEST_F(TreeGuiTest, MountedDriveAppearsAndDisappears) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace here";
  Open(false);
  tree_->SelectStartFolder(pictures_.string());
  const fs::path point = vmbtest::MakeScratchDir("card");

  // The volume watcher's work, done on this thread: the mount namespace
  // made above belongs to this thread only, and the watcher's thread reads
  // the process's table.
  CDeviceEventFilter filter;
  std::vector<platform::MountEntry> known = platform::ReadMountTable();
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    std::vector<platform::MountEntry> now = platform::ReadMountTable();
    for (const platform::MountChange& c : platform::DiffMounts(known, now)) {
      const UINT type = GetDriveTypeA(c.mountPoint.c_str());
      const DeviceActions a = filter.OnEvent(
          c.kind == platform::MountChange::Kind::Added ? DeviceEvent::Arrival : DeviceEvent::Removal, c.mountPoint,
          type, DeviceContext{});
      for (int i = 0; i < a.rebuildPosts; ++i) tree_->Rebuild(0, true);
    }
    known = std::move(now);
  });
  poll.Start(100);
  auto driveShown = [&] {
    const std::vector<std::string> top = ChildTexts(tree_->Model().Root());
    return std::find(top.begin(), top.end(), point.filename().string()) != top.end();
  };
  EXPECT_FALSE(driveShown());
  ASSERT_EQ(mount("vmbcard", point.c_str(), "tmpfs", 0, "size=1m"), 0);
  fs::create_directory(point / "DCIM");
  ASSERT_TRUE(PumpUntil(driveShown, "the new drive in the tree"));
  EXPECT_EQ(SelectedPath(), pictures_.string());  // the rebuild keeps the place
  ASSERT_TRUE(tree_->BrowseTo((point / "DCIM").string()));
  EXPECT_TRUE(tree_->Model().IsDriveItem(tree_->Model().Parent(tree_->GetSelectedTreeItem())));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "folder_tree_drive").empty());
  ASSERT_TRUE(tree_->BrowseTo(pictures_.string()));
  ASSERT_EQ(umount(point.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return !driveShown(); }, "the drive gone from the tree"));
  poll.Stop();
}

}  // namespace
