// The main window's wiring of the file operations, the sources' reports,
// the drives and scanning, driven through the frame's command routing.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "browserui/BrowserList.h"
#include "browserui/FileClipboard.h"
#include "browserlist/FileTransfer.h"
#include "files/FileUndoHistory.h"
#include "filesui/PropertyDlgs.h"
#include "mainframeui/FileCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/ScanCommands.h"
#include "mainframeui/SourceEvents.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DocTemplate.h"
#include "scan/AcquireManager.h"
#include "scanui/ScanSourceChooser.h"
#include "K32SCAN/K32SCAN.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsZipSource.h"
#include "vfscatalog/DiscDrives.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "appcore/Preferences.h"
#include "platform/Volumes.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// SANE reads its configuration once per process, at the first frame that
// sets up scanning: the test device only, for every test of the program.
struct SaneTestDevice {
  SaneTestDevice() : dir(fs::temp_directory_path() / ("vmb-frame-sane-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    std::ofstream(dir / "dll.conf") << "test\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  }
  ~SaneTestDevice() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};
const SaneTestDevice g_saneTestDevice;

template <class T>
T* WiringGroup(CMainFrame* f) {
  for (const auto& g : f->CommandGroups()) {
    if (auto* t = dynamic_cast<T*>(g.get())) return t;
  }
  return nullptr;
}

class FrameWiringTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override { CSourceEventCommands::Notifier().SetClock({}); }
  // A folder of small pictures, browsed in the frame.
  fs::path Browse(CMainFrame* f, const std::string& hint, std::initializer_list<const char*> names) {
    const fs::path folder = vmbtest::MakeScratchDir(hint);
    for (const char* n : names) vmbtest::WriteFile(folder / n, std::string("picture ") + n);
    EXPECT_TRUE(f->BrowseFolder(folder.string() + "/"));
    vmbuitest::PumpPending();
    return folder;
  }
  void SelectNames(CMainFrame* f, const std::vector<std::string>& names) {
    f->GetFileView()->GetList()->RestoreSelectionByNames(names);
    vmbuitest::PumpPending();
  }
  static CCmdUI UpdateOf(CMainFrame* f, UINT id) {
    CCmdUI ui(id);
    f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
    return ui;
  }
};

}  // namespace

// The frame keeps its browse session with what it shows: the folder (told
// once the frame has shown it), the list's model and selection, and items
// changed in place drawn again by the list.
TEST_F(FrameWiringTest, TheBrowseSessionFollowsTheShownFolderAndTheSelection) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CBrowseSession& session = f->Session();
  std::vector<std::string> folders;
  int selections = 0;
  // The listeners hold this body's locals: they go before the locals do (the
  // frame, closed after the body, still tells of a selection as it closes).
  struct Unlisten {
    CBrowseSession& session;
    std::vector<CBrowseSession::ListenerId> ids;
    ~Unlisten() {
      for (CBrowseSession::ListenerId id : ids) session.RemoveListener(id);
    }
  } unlisten{session, {}};
  unlisten.ids.push_back(session.OnFolderChanged([&](const std::string& folder) {
    EXPECT_EQ(f->GetFileView()->GetFolder(), folder);  // the list shows it already
    folders.push_back(folder);
  }));
  unlisten.ids.push_back(session.OnSelectionChanged([&] { ++selections; }));
  const fs::path folder = Browse(f, "session", {"a.jpg", "b.jpg", "c.jpg"});
  const std::string shown = folder.string() + "/";
  EXPECT_EQ(session.Folder(), shown);
  EXPECT_EQ(folders, std::vector<std::string>{shown});
  EXPECT_EQ(session.Model(), f->GetFileView()->GetModel());

  // A selection made by the program: the list tells the frame of it when asked.
  f->GetFileView()->GetList()->RestoreSelectionByNames({"c.jpg", "a.jpg"});
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), WM_VMB_SELCHANGED, 0, 0, [&] { return selections > 0; },
                                          "the selection heard"));
  std::vector<std::string> names = session.SelectedNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "c.jpg"}));
  EXPECT_EQ(session.SelectedPaths().size(), 2u);
  for (const std::string& path : session.SelectedPaths()) EXPECT_EQ(path.rfind(shown, 0), 0u) << path;
  EXPECT_EQ(session.FocusIndex(), f->GetFileView()->GetList()->GetFocusIndex());

  // Asked through the session, the frame browses (the tree follows) and the
  // listeners hear of it.
  const fs::path other = vmbtest::MakeScratchDir("session-other");
  EXPECT_TRUE(session.RequestBrowse(other.string()));
  EXPECT_EQ(session.Folder(), other.string() + "/");
  EXPECT_EQ(folders.size(), 2u);
  EXPECT_TRUE(session.SelectedNames().empty());
}

// Deleting from the list goes to the trash through the file operations and
// Edit Undo brings the files back; then the same command deletes them again.
TEST_F(FrameWiringTest, DeleteFromTheListThenUndoAndRedo) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path folder = Browse(f, "undo", {"a.jpg", "b.jpg", "c.jpg", "keep.jpg"});
  EXPECT_FALSE(UpdateOf(f, file_cmd::kUndo).m_bEnabled);
  SelectNames(f, {"a.jpg", "b.jpg", "c.jpg"});
  f->GetFileView()->GetList()->DeleteSelected(false);
  vmbuitest::PumpPending();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_FALSE(fs::exists(folder / n)) << n;
  EXPECT_TRUE(fs::exists(folder / "keep.jpg"));
  EXPECT_EQ(f->GetUndoState(), CFileUndoHistory::kUndo);
  EXPECT_TRUE(f->Busy().IsIdle());
  CCmdUI undo = UpdateOf(f, file_cmd::kUndo);
  EXPECT_TRUE(undo.m_bEnabled);
  EXPECT_EQ(undo.m_strText.rfind("&Undo", 0), 0u) << undo.m_strText;

  f->RouteCommand(file_cmd::kUndo);
  vmbuitest::PumpPending();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
    EXPECT_EQ(vmbtest::ReadFile(folder / n), std::string("picture ") + n);
  }
  EXPECT_EQ(f->GetUndoState(), CFileUndoHistory::kRedo);
  EXPECT_EQ(UpdateOf(f, file_cmd::kUndo).m_strText.rfind("&Redo", 0), 0u);
  // The list shows them again after the refresh.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->GetFileView()->GetModel()->FindItem("b.jpg") >= 0; },
                                   "the restored files in the list"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "frame_after_undo").empty());

  f->RouteCommand(file_cmd::kUndo);  // redo
  vmbuitest::PumpPending();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_FALSE(fs::exists(folder / n)) << n;
  EXPECT_EQ(f->GetUndoState(), CFileUndoHistory::kUndo);

  // A deletion for good cannot be undone.
  SelectNames(f, {"keep.jpg"});
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);
  f->GetFileView()->GetList()->DeleteSelected(true);
  vmbuitest::PumpPending();
  EXPECT_FALSE(fs::exists(folder / "keep.jpg"));
  EXPECT_EQ(f->GetUndoState(), 0);
  EXPECT_FALSE(UpdateOf(f, file_cmd::kUndo).m_bEnabled);
}

// Properties (10015) of several selected items show them together.
TEST_F(FrameWiringTest, PropertiesOfSeveralSelectedItems) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  Browse(f, "props", {"a.jpg", "b.jpg", "c.txt"});
  SelectNames(f, {"a.jpg", "c.txt"});
  f->GetFileView()->GetList()->SetFocus();
  vmbuitest::PumpPending();
  EXPECT_TRUE(UpdateOf(f, file_cmd::kProperties).m_bEnabled);
  std::string counts, pictures, others;
  vmbuitest::DialogScript script;
  script
      .Do([](wxDialog* d) {
        auto* multi = dynamic_cast<CMultiPropertyDlg*>(d);
        ASSERT_NE(multi, nullptr) << "the properties of several items";
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return multi->ShownCounts().files == 2; }, "counted"));
        vmbuitest::PumpPending();
      })
      .Read(541, &counts)
      .Read(542, &pictures)
      .Read(545, &others)
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] {
    f->RouteCommand(file_cmd::kProperties);
    return INT_PTR{0};
  }), 0);
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(counts, "2 Files, 0 Folders");
  EXPECT_EQ(pictures, "1");
  EXPECT_EQ(others, "1");
  EXPECT_TRUE(f->Busy().IsIdle());
}

// Pastes of the list and the folder tree go through the file operation
// engine: a copy pasted beside its original gets the copy name ("Copy of"),
// one pasted into another folder keeps its name, and the list is busy
// meanwhile and refreshed afterwards.
TEST_F(FrameWiringTest, PasteIntoAFolderGoesThroughTheEngine) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path folder = Browse(f, "paste", {"one.jpg"});
  const fs::path other = vmbtest::MakeScratchDir("paste-target");
  ASSERT_TRUE(SetClipboardFileList({(folder / "one.jpg").string()}, false));
  f->GetFileView()->GetList()->PasteFiles();
  vmbuitest::PumpPending();
  EXPECT_TRUE(fs::exists(folder / "Copy of one.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(folder / "Copy of one.jpg"), "picture one.jpg");
  EXPECT_TRUE(f->Busy().IsIdle());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->GetFileView()->GetModel()->FindItem("Copy of one.jpg") >= 0; },
                                   "the copy in the list"));

  // Into the folder under a tree item, by the tree's paste.
  CDirTree* tree = f->GetTabContainer()->GetTree();
  ASSERT_TRUE(tree->BrowseTo(other.string()));
  vmbuitest::PumpPending();
  tree->SetContextItem(tree->GetSelectedTreeItem());
  tree->PasteFiles();
  vmbuitest::PumpPending();
  EXPECT_EQ(vmbtest::ReadFile(other / "one.jpg"), "picture one.jpg");
  EXPECT_TRUE(fs::exists(folder / "one.jpg"));  // a copy leaves the original

  // ".." is refused with its message and nothing else happens.
  vmbuitest::MessageBoxRecorder boxes;
  EXPECT_TRUE(browserui::DropIntoFolder({(folder / "..").string()}, other.string(), false, false));
  EXPECT_EQ(boxes.Count(), 1u);
}

// While a drop waits for its worker the window still takes input (a held
// Ctrl+V repeats, another drop arrives): a drop or deletion asked for then
// is refused and does nothing, the running drop finishes, and the next one
// after it runs.
TEST_F(FrameWiringTest, FileOperationsAskedWhileADropRunsAreRefused) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path folder = Browse(f, "running", {"one.jpg", "two.jpg"});
  const fs::path other = vmbtest::MakeScratchDir("running-target");
  // The drop's message about ".." is answered on this thread while its
  // worker waits.
  int asked = 0;
  bool innerDrop = true, innerDelete = true;
  platform::ui::MessageBoxSink previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest&) {
    ++asked;
    innerDrop = browserui::DropIntoFolder({(folder / "two.jpg").string()}, other.string(), false, false);
    innerDelete = browserui::DeleteThroughHandler({(folder / "two.jpg").string()}, true);
    return IDOK;
  });
  const bool dropped =
      browserui::DropIntoFolder({(folder / "..").string(), (folder / "one.jpg").string()}, other.string(), false, false);
  platform::ui::SetMessageBoxSink(std::move(previous));
  EXPECT_TRUE(dropped);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(innerDrop);
  EXPECT_FALSE(innerDelete);
  EXPECT_EQ(vmbtest::ReadFile(other / "one.jpg"), "picture one.jpg");
  EXPECT_FALSE(fs::exists(other / "two.jpg"));
  EXPECT_TRUE(fs::exists(folder / "two.jpg"));
  EXPECT_TRUE(browserui::DropIntoFolder({(folder / "two.jpg").string()}, other.string(), false, false));
  EXPECT_EQ(vmbtest::ReadFile(other / "two.jpg"), "picture two.jpg");
}

// While a file operation runs, a selection change only marks the command
// states dirty: the status bar keeps what it said (the files are moving
// under the list) and the session's listeners are not told. The drop
// switches the updates off for its work and on again afterwards, also when
// it failed.
TEST_F(FrameWiringTest, SelectionChangesWaitWhileAFileOperationRuns) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path folder = Browse(f, "selupdates", {"a.jpg", "b.jpg"});
  CBrowseSession& session = f->Session();
  int selections = 0;
  const CBrowseSession::ListenerId heard = session.OnSelectionChanged([&] { ++selections; });
  struct Unlisten {
    CBrowseSession& session;
    CBrowseSession::ListenerId id;
    ~Unlisten() { session.RemoveListener(id); }
  } unlisten{session, heard};
  CMainStatusBar* bar = f->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(f->AreSelectionUpdatesEnabled());

  f->EnableSelectionUpdates(FALSE);
  SelectNames(f, {"a.jpg", "b.jpg"});
  const int before = selections;
  const std::string quiet = bar->GetMessageText();
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_EQ(selections, before);
  EXPECT_EQ(bar->GetMessageText(), quiet);

  f->EnableSelectionUpdates(TRUE);
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_EQ(selections, before + 1);
  EXPECT_NE(bar->GetMessageText(), quiet);

  // A drop of a file that is gone: its error is shown while the drop's work
  // runs, with the updates off.
  const fs::path other = vmbtest::MakeScratchDir("selupdates-target");
  std::vector<BOOL> whileShown;
  platform::ui::MessageBoxSink previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest&) {
    whileShown.push_back(f->AreSelectionUpdatesEnabled());
    return IDOK;
  });
  const bool dropped = browserui::DropIntoFolder({(folder / "gone.jpg").string()}, other.string(), false, false);
  platform::ui::SetMessageBoxSink(std::move(previous));
  EXPECT_FALSE(dropped);
  EXPECT_EQ(whileShown, std::vector<BOOL>{FALSE});
  EXPECT_TRUE(f->AreSelectionUpdatesEnabled());
  EXPECT_TRUE(f->Busy().IsIdle());
}

// Found-result reports of a search: ten in a row wait, the eleventh goes to
// the window with all eleven pending; one found more than three seconds
// after the last forwarded one goes at once.
TEST_F(FrameWiringTest, SearchReportsAreThrottled) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* events = WiringGroup<CSourceEventCommands>(f);
  ASSERT_NE(events, nullptr);
  CSourceNotifier& notifier = CSourceEventCommands::Notifier();
  // The throttle lives as long as the process and earlier tests may have
  // used it: two reports far past anything they left, more than three
  // seconds apart, leave it with a fresh mark and nothing counted.
  const int64_t start = int64_t{1} << 50;
  const auto now = std::make_shared<std::atomic<int64_t>>(start - 3001);
  notifier.SetClock([now] { return now->load(); });
  CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr);
  *now = start;
  CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr);
  notifier.ClearPending();
  const int before = events->HandledCount();
  for (int i = 0; i < 10; ++i) CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr);
  EXPECT_EQ(events->HandledCount(), before);
  EXPECT_EQ(notifier.PendingCount(), 10u);
  CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr);
  EXPECT_EQ(events->HandledCount(), before + 1);
  EXPECT_EQ(notifier.PendingCount(), 11u);  // the list shows no search results: they wait
  *now = start + 3001;
  CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, kSearchFound, 0, nullptr);
  EXPECT_EQ(events->HandledCount(), before + 2);
  // The search's end clears what waits while the list shows another folder.
  CSourceEventCommands::OnSourceNotify(VFS_SOURCE_SEARCH, 0, kSearchEnds, nullptr);
  EXPECT_EQ(notifier.PendingCount(), 0u);
}

// A zip entry's password is asked on the user-interface thread, also when
// the archive is read on a worker; a password too long for the source's
// buffer is asked again instead of being reported as given.
TEST_F(FrameWiringTest, ZipPasswordIsAskedOnTheWindowThreadAndAgainWhenTooLong) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* events = WiringGroup<CSourceEventCommands>(f);
  ASSERT_NE(events, nullptr);
  std::vector<std::string> asked;
  std::vector<std::string> answers{"12345678", "1234567"};
  const auto uiThread = std::this_thread::get_id();
  bool onUiThread = true;
  events->m_askPassword = [&](const std::string& entry, std::string& typed) {
    onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    asked.push_back(entry);
    typed = answers.at(asked.size() - 1);
    return true;
  };
  auto* zip = dynamic_cast<CVfsZipSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ZIP));
  ASSERT_NE(zip, nullptr);
  char buffer[8] = "";
  std::atomic<bool> done{false};
  int answer = -1;
  std::thread worker([&] {
    answer = zip->OnZipPassword("/trip.zip", "day1/img.jpg", buffer, sizeof buffer);
    done = true;
  });
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return done.load(); }, "the worker's answer"));
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(asked, (std::vector<std::string>{"day1/img.jpg", "day1/img.jpg"}));
  EXPECT_TRUE(onUiThread);

  // Cancelled: answer 2 for the source, nothing copied.
  CVfsZipSource other;
  other.SetNotifyCallback(&CSourceEventCommands::OnSourceNotify);
  events->m_askPassword = [](const std::string&, std::string&) { return false; };
  char second[8] = "";
  EXPECT_EQ(other.OnZipPassword("/b.zip", "x.jpg", second, sizeof second), 0);
  EXPECT_STREQ(second, "");
  CVfsManager::Instance().SetNotifyCallback(&CSourceEventCommands::OnSourceNotify);  // the cache's receiver again
}

// The disc catalog's question for a disc that is not in a drive is asked
// through the window: OK answers that the disc is in, Cancel gives up.
TEST_F(FrameWiringTest, CatalogAsksForItsDiscThroughTheWindow) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CVfsCatalogSource catalog;
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDOK);
  boxes.QueueAnswer(IDCANCEL);
  EXPECT_EQ(CSourceEventCommands::OnSourceNotify(VFS_SOURCE_CATALOG, 0, 1, &catalog), VFS_ANSWER_DISC_INSERTED);
  EXPECT_EQ(CSourceEventCommands::OnSourceNotify(VFS_SOURCE_CATALOG, 0, 1, &catalog), VFS_ANSWER_DISC_CANCELLED);
  EXPECT_EQ(boxes.Count(), 2u);
}

// A disc that is not catalogued yet, inserted while the window is idle, is
// offered to the catalog; ticking "do not ask again" turns the offer off,
// and while the window is busy nothing is asked at all.
TEST_F(FrameWiringTest, NewDiscIsOfferedToTheCatalogOnce) {
  struct FakeDrives : CDiscDrives {
    bool ReadVolume(const std::string&, VOLUMEINFO* out) override {
      *out = VOLUMEINFO{};
      std::snprintf(out->VolumeName, sizeof out->VolumeName, "HOLIDAY");
      out->SerialNumber = 0x12345678;
      ++reads;
      return true;
    }
    int reads = 0;
  } drives;
  CDiscDrives::SetCurrent(&drives);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* events = WiringGroup<CSourceEventCommands>(f);
  ASSERT_NE(events, nullptr);
  if (!dynamic_cast<CVfsCatalogSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG)))
    CVfsManager::Instance().InstallSource(std::make_unique<CVfsCatalogSource>());
  f->Preferences().AutoDetectCDInsertedforScanCD = 1;
  const fs::path disc = vmbtest::MakeScratchDir("disc");

  f->Busy().Begin();
  events->OnDriveChange(true, disc.string(), DRIVE_CDROM);
  f->Busy().End();
  EXPECT_EQ(drives.reads, 0);

  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "add_disc_offer").empty()); })
      .Check(502, BST_CHECKED)
      .Check(521, BST_CHECKED)
      .Press(IDOK);
  script.Run([&] {
    events->OnDriveChange(true, disc.string(), DRIVE_CDROM);
    return INT_PTR{0};
  });
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(drives.reads, 1);
  EXPECT_EQ(f->Preferences().AutoDetectCDInsertedforScanCD, 0);
  // Not asked again.
  events->OnDriveChange(false, disc.string(), DRIVE_UNKNOWN);
  events->OnDriveChange(true, disc.string(), DRIVE_CDROM);
  EXPECT_EQ(drives.reads, 1);
  CDiscDrives::SetCurrent(nullptr);
}

// A drive mounted while the window is open appears in the folder tree
// through the volume watcher, and goes when it is unmounted; nothing
// happens while the window is busy.
TEST_F(FrameWiringTest, MountedDriveReachesTheTreeThroughTheVolumeWatcher) {
  // A mount namespace of the process's own before any thread starts, so
  // that the watcher's thread sees the test's mounts.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace here";
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CDirTree* tree = f->GetTabContainer()->GetTree();
  const fs::path point = vmbtest::MakeScratchDir("card");
  auto driveShown = [&] {
    const wxTreeItemId root = tree->IdOf(tree->Model().Root());
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(root, cookie); c.IsOk(); c = tree->GetNextChild(root, cookie)) {
      if (tree->GetItemText(c).utf8_string() == point.filename().string()) return true;
    }
    return false;
  };
  EXPECT_FALSE(driveShown());
  ASSERT_EQ(mount("vmbcard", point.c_str(), "tmpfs", 0, "size=1m"), 0);
  ASSERT_TRUE(vmbuitest::PumpUntil(driveShown, "the new drive in the tree"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "frame_tree_with_mounted_drive").empty());

  // While busy the watcher's report is passed over.
  f->Busy().Begin();
  ASSERT_EQ(umount(point.c_str()), 0);
  vmbuitest::PumpUntil([] { return false; }, "the watcher's report", 3000ms);
  EXPECT_TRUE(driveShown());
  f->Busy().End();
  // The tree is rebuilt by its command.
  f->RouteCommand(kCmdRebuildTree);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !driveShown(); }, "the drive gone from the tree"));
}

// Scanning from SANE's test device into the browsed folder by command
// 10008 writes the first numbered page and selects it; a folder that
// cannot be written refuses with 22005 and scans nothing.
TEST_F(FrameWiringTest, ScanCommandWritesIntoTheBrowsedFolder) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(WiringGroup<CScanCommands>(f), nullptr);
  const fs::path folder = Browse(f, "scans", {"old.jpg"});
  ASSERT_TRUE(scan::TheAcquireManager().SelectSourceByName("TEST:0"));
  ASSERT_TRUE(k32ScanSetOption("mode", "Color"));
  ASSERT_TRUE(k32ScanSetOption("resolution", "75"));
  f->RouteCommand(scan_cmd::kAcquire);
  vmbuitest::PumpPending();
  // The first page under the prefix in force, selected in the list.
  const std::vector<std::string> selected = f->SelectedNames();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_TRUE(selected[0].ends_with("0000.JPG")) << selected[0];
  EXPECT_TRUE(fs::is_regular_file(folder / selected[0]));
  EXPECT_TRUE(f->IsEnabled());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "frame_after_scan").empty());

  // A second instance started by the scanner's button leaves its event in
  // the hand-over file and posts 1131: this window scans the next page.
  {
    scan::CAcquireManager second;
    ASSERT_TRUE(second.InitSti({"StiDevice:test:0", "StiEvent:ScanButton"}));
    ASSERT_TRUE(second.SaveStiLaunch());
  }
  ASSERT_TRUE(PostMessage(f->GetSafeHwnd(), WM_VMB_STILAUNCH, 0, 0));
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        const std::vector<std::string> now = f->SelectedNames();
        return now.size() == 1 && now[0].ends_with("0001.JPG");
      },
      "the page scanned for the button"));
  EXPECT_FALSE(fs::exists(scan::CAcquireManager::GetStiHandOverPath()));

  // The save-format command runs the format choice with the frame as parent.
  {
    static HWND s_parent = nullptr;
    static int s_runs = 0;
    scan::SetSaveFormatDialog([](HWND parent, scan::CSaveFormatChoice&) {
      s_parent = parent;
      ++s_runs;
      return 0;
    });
    EXPECT_TRUE(f->RouteCommand(scan_cmd::kSaveFormat));
    scanui::InstallScanSourceChooser();  // the real dialog again
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(s_parent, f->GetSafeHwnd());
  }

  // "InvokeTwain:" with a source that no scanner has: said, nothing scanned.
  {
    vmbuitest::MessageBoxRecorder boxes;
    EXPECT_FALSE(WiringGroup<CScanCommands>(f)->InvokeSource("No Such Scanner"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No Such Scanner not found!");
  }

  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
  if (access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "the test runs with rights that write anywhere";
  vmbuitest::MessageBoxRecorder boxes;
  f->RouteCommand(scan_cmd::kAcquire);
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}
