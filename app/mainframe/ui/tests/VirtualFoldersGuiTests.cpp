// Folders of the file system manager's sources browsed like disk folders:
// the album's root chosen in the folder tree lists its pictures (the album
// filled at first start by its update command), a folder inside a zip
// archive typed into the path bar lists its pictures and ".." climbs out of
// the archive, a read-only source keeps the writing commands off, and the
// sources' questions reach the user on the user-interface thread.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "appcore/SizeText.h"
#include "browser/BrowserItem.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browserui/FileClipboard.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/AlbumCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PathBar.h"
#include "mainframeui/VfsQuestions.h"
#include "platform/ResourceLibrary.h"
#include "previewui/PreviewPane.h"
#include "platform/TextCodec.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace virtual_folders_test {

bool IsPng(const std::string& path) { return platform::AsciiLower(path).ends_with(".png"); }

// The folder the album watches by default (set by each test).
fs::path g_defaultFolder;

void WritePng(const fs::path& path, int seed) {
  vmbtest::WritePicture(path, vmbtest::MakeGradient(48, 36, 3, seed), vmbtest::PictureFormat::Png);
}

// A zip archive holding the given files (name in the archive -> file on disk).
void WriteZip(const fs::path& zip, const std::vector<std::pair<std::string, fs::path>>& files) {
  fs::create_directories(zip.parent_path());
  int err = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, file] : files) {
    zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

// What a message box was asked, and where.
struct Asked {
  std::string text;
  UINT type = 0;
  bool onUiThread = false;
};

class VirtualFoldersTest : public mainframetest::FrameGuiTest {
 protected:
  VirtualFoldersTest() { mediaLists_ = false; }
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = vmbtest::MakeScratchDir("virtual");
    // A small album of its own in the program's manager, watching one
    // folder by default; the program's own comes back afterwards.
    g_defaultFolder = root_ / "Holiday";
    AlbumEnvironment env;
    env.addDefaultFolder = [] { return 1; };
    env.defaultFolder = [] { return g_defaultFolder.string(); };
    env.isMediaFile = IsPng;
    auto album = std::make_unique<CVfsAlbumSource>(env);
    album_ = album.get();
    CVfsManager& vfs = CVfsManager::Instance();
    programAlbum_ = vfs.InstallSource(std::move(album));
    CVfsAlbumRoot rootInfo("Album");
    ASSERT_TRUE(vfs.AddRoot(rootInfo));
    std::vector<std::string> roots;
    album_->GetRoots(roots);
    ASSERT_EQ(roots.size(), 1u);
    albumRoot_ = roots[0];
    fs::create_directories(root_ / "db");
    ASSERT_TRUE(album_->OpenDatabase((root_ / "db" / "DataBase.data").string()));
    previousSink_ = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
      std::lock_guard lock(mutex_);
      asked_.push_back({r.text, r.type, wxThread::IsMain()});
      const int answer = answers_.empty() ? IDNO : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
  }
  void TearDown() override {
    // The frame goes the way a close takes it, so that its groups let go of
    // what they lent to process-wide hooks (the preview pane's services).
    if (g_pMainFrame) g_pMainFrame->CanClose();
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override {
    platform::ui::SetMessageBoxSink(previousSink_);
    CVfsManager& vfs = CVfsManager::Instance();
    vfs.SetMessageBoxProc({});
    if (programAlbum_) vfs.InstallSource(std::move(programAlbum_));
  }
  CMainFrame* Make() {
    CMainFrame* f = OpenFrame();
    if (!f) return nullptr;
    f->SetSize(900, 600);
    f->ActivateFrame(true);
    vmbuitest::PumpPending();
    return f;
  }
  static bool Enabled(CMainFrame* f, UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
    return ui.m_bEnabled;
  }
  static std::vector<std::string> Listed(CMainFrame* f) {
    std::vector<std::string> names;
    wxListCtrl* list = f->GetFileView()->GetList();
    for (long i = 0; i < list->GetItemCount(); ++i) names.push_back(list->GetItemText(i).utf8_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static int Thumbnails(CMainFrame* f) {
    CFolderModel* model = f->GetFileView()->GetModel();
    int n = 0;
    for (int32_t i = 0; model && i < model->GetSize(); ++i) n += model->GetItemAt(i)->thumb.Held() ? 1 : 0;
    return n;
  }
  // The top-level item of the tree that is this virtual root.
  static browsertree::TreeItem VirtualRootItem(CDirTree* tree, const std::string& name) {
    const auto& model = tree->Model();
    for (browsertree::TreeItem child : model.Node(model.Root())->children) {
      const browsertree::TreeNode* node = model.Node(child);
      if (node->kind == browsertree::NodeKind::VirtualRoot && node->text == name) return child;
    }
    return 0;
  }
  std::vector<Asked> AskedSoFar() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  void Answer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
  }

  fs::path root_;
  CVfsAlbumSource* album_ = nullptr;
  std::unique_ptr<CVfsSource> programAlbum_;
  std::string albumRoot_;
  platform::ui::MessageBoxSink previousSink_;
  std::mutex mutex_;
  std::vector<Asked> asked_;
  std::vector<int> answers_;
};

}  // namespace virtual_folders_test

using virtual_folders_test::VirtualFoldersTest;

TEST_F(VirtualFoldersTest, FirstStartFillsTheAlbumAndItsRootBrowsesFromTheTree) {
  for (int i = 0; i < 3; ++i) virtual_folders_test::WritePng(root_ / "Holiday" / ("beach" + std::to_string(i) + ".png"), i);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);

  // The album's folder list was never written: the update runs once.
  ASSERT_TRUE(album_->IsDatabaseMissing());
  ASSERT_TRUE(CAlbumCommands::UpdateIfAlbumMissing(*f));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !album_->IsDatabaseMissing(); }, "the album's folder list"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(CAlbumCommands::UpdateIfAlbumMissing(*f));
  EXPECT_TRUE(Enabled(f, album_cmd::kAlbumFolders));
  EXPECT_TRUE(Enabled(f, album_cmd::kUpdateAlbum));

  // The album's root is among the tree's roots; choosing it lists the album.
  CDirTree* tree = f->GetTabContainer()->GetTree();
  const browsertree::TreeItem item = VirtualRootItem(tree, albumRoot_);
  ASSERT_NE(item, 0);
  tree->SelectItem(item);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), albumRoot_ + "/");
  EXPECT_EQ(f->GetFileView()->GetPathBar()->GetCombo()->GetValue().utf8_string(), albumRoot_ + "/");
  const std::vector<std::string> expected = {"beach0.png", "beach1.png", "beach2.png"};
  EXPECT_EQ(Listed(f), expected);
  // Their thumbnails come through the manager from the real files.
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return Thumbnails(f) == 3; }, "three thumbnails"));
  vmbuitest::PumpPending();
  vmbuitest::SaveScreenshot(f, "virtual_album_root");

  // ".." has nowhere to go above a source's root.
  f->RouteCommand(frame_cmd::kUpOneLevel);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), albumRoot_ + "/");

  // A picture added to the watched folder comes with the next update.
  virtual_folders_test::WritePng(root_ / "Holiday" / "beach3.png", 3);
  f->RouteCommand(album_cmd::kUpdateAlbum);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Listed(f).size() == 4; }, "the fourth picture"));
}

TEST_F(VirtualFoldersTest, AnAlbumWhoseFilesWereRefusedIsExplainedNotFilled) {
  virtual_folders_test::WritePng(root_ / "Holiday" / "beach0.png", 0);
  ASSERT_TRUE(album_->AddFile((root_ / "Holiday" / "beach0.png").string()));
  album_->Close();
  // The data file is lost while its index still names the picture.
  const fs::path data = root_ / "db" / "DataBase.data";
  fs::remove(data);
  ASSERT_FALSE(album_->OpenDatabase(data.string()));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  // At start, and for each album command, the user is told; nothing runs.
  EXPECT_FALSE(CAlbumCommands::UpdateIfAlbumMissing(*f));
  f->RouteCommand(album_cmd::kUpdateAlbum);
  f->RouteCommand(album_cmd::kAlbumFolders);
  vmbuitest::PumpPending();
  const auto asked = AskedSoFar();
  ASSERT_EQ(asked.size(), 3u);
  for (const auto& a : asked) {
    EXPECT_NE(a.text.find("album cannot be opened"), std::string::npos) << a.text;
    EXPECT_NE(a.text.find((root_ / "db").string()), std::string::npos) << a.text;
    EXPECT_TRUE(a.onUiThread);
  }
  EXPECT_FALSE(album_->IsOpen());
  EXPECT_FALSE(fs::exists(root_ / "db" / "DataBase.dirs"));
}

TEST_F(VirtualFoldersTest, ZipFolderFromThePathBarAndUpOutOfTheArchive) {
  const fs::path folder = root_ / "Trips";
  const fs::path parts = root_ / "parts";
  for (int i = 0; i < 3; ++i) virtual_folders_test::WritePng(parts / ("hill" + std::to_string(i) + ".png"), 10 + i);
  virtual_folders_test::WriteZip(folder / "trip.zip", {{"day1/hill0.png", parts / "hill0.png"},
                                                       {"day1/hill1.png", parts / "hill1.png"},
                                                       {"day2/hill2.png", parts / "hill2.png"}});
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(root_.string()));

  const std::string day1 = (folder / "trip.zip" / "day1").string() + "/";
  ASSERT_TRUE(f->GetFileView()->GetPathBar()->EnterTypedPath(day1));
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), day1);
  std::vector<std::string> listed = Listed(f);
  EXPECT_TRUE(std::count(listed.begin(), listed.end(), "hill0.png") && std::count(listed.begin(), listed.end(), "hill1.png"))
      << ::testing::PrintToString(listed);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return Thumbnails(f) == 2; }, "two thumbnails from the archive"));
  vmbuitest::PumpPending();
  vmbuitest::SaveScreenshot(f, "virtual_zip_folder");
  // The status bar counts the pictures with their sizes in the archive.
  f->UpdateStatusTexts();
  const std::string both = appcore::FormatByteSize(
      static_cast<int64_t>(fs::file_size(parts / "hill0.png") + fs::file_size(parts / "hill1.png")));
  EXPECT_EQ(f->GetStatusBar()->GetMessageText(), "2 object(s), " + both + " (2 media file(s), " + both + ")");

  // Up: the archive itself, listed as a folder of its two days.
  f->RouteCommand(frame_cmd::kUpOneLevel);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), (folder / "trip.zip").string() + "/");
  listed = Listed(f);
  EXPECT_TRUE(std::count(listed.begin(), listed.end(), "day1") && std::count(listed.begin(), listed.end(), "day2"))
      << ::testing::PrintToString(listed);
  // Up again: out of the archive into the disk folder that holds it.
  f->RouteCommand(frame_cmd::kUpOneLevel);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), folder.string() + "/");
  listed = Listed(f);
  EXPECT_TRUE(std::count(listed.begin(), listed.end(), "trip.zip")) << ::testing::PrintToString(listed);
  // The archive is listed as a folder and counts as one: no size.
  f->UpdateStatusTexts();
  const std::string none = appcore::FormatByteSize(0);
  EXPECT_EQ(f->GetStatusBar()->GetMessageText(), "1 object(s), " + none + " (0 media file(s), " + none + ")");

  // A path that names nothing is refused and the list stays.
  Answer(IDOK);
  EXPECT_FALSE(f->GetFileView()->GetPathBar()->EnterTypedPath((folder / "trip.zip" / "day9").string()));
  EXPECT_EQ(f->GetFileView()->GetFolder(), folder.string() + "/");
}

// Files copied out of an archive reach the clipboard as real files that
// any program can open, made from the archive; a cut names them in the
// archive, where the paste that moves them finds them. A paste gives the
// made files back.
TEST_F(VirtualFoldersTest, ACopyFromAnArchiveHandsOnRealFiles) {
  const fs::path parts = root_ / "parts";
  virtual_folders_test::WritePng(parts / "hill0.png", 10);
  virtual_folders_test::WritePng(parts / "hill1.png", 11);
  const fs::path zip = root_ / "Trips" / "trip.zip";
  virtual_folders_test::WriteZip(zip, {{"day1/hill0.png", parts / "hill0.png"}, {"day1/hill1.png", parts / "hill1.png"}});
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const std::string day1 = (zip / "day1").string() + "/";
  ASSERT_TRUE(f->BrowseFolder(day1));
  vmbuitest::PumpPending();
  CBrowserList* list = f->GetFileView()->GetList();
  list->RestoreSelectionByNames({"hill0.png", "hill1.png"});

  list->CopySelected();
  std::vector<std::string> files;
  bool cut = true;
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  EXPECT_FALSE(cut);
  ASSERT_EQ(files.size(), 2u);
  // By name: each made file lies in a folder of its own, named at random.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = "hill" + std::to_string(i) + ".png";
    EXPECT_EQ(files[i].rfind(zip.string(), 0), std::string::npos) << files[i];
    EXPECT_EQ(fs::path(files[i]).filename(), name);
    EXPECT_EQ(vmbtest::ReadFile(files[i]), vmbtest::ReadFile(parts / name)) << files[i];
  }

  list->CutSelected();
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  EXPECT_TRUE(cut);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{day1 + "hill0.png", day1 + "hill1.png"}));
}

TEST_F(VirtualFoldersTest, WritingCommandsStayOffOnAReadOnlySource) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(root_.string()));
  EXPECT_TRUE(Enabled(f, frame_cmd::kNeedsWritableFolder));

  // The disc catalog holds what cannot be written.
  CDirTree* tree = f->GetTabContainer()->GetTree();
  std::string catalogRoot;
  for (browsertree::TreeItem child : tree->Model().Node(tree->Model().Root())->children) {
    const browsertree::TreeNode* node = tree->Model().Node(child);
    if (node->kind == browsertree::NodeKind::VirtualRoot && CVfsManager::Instance().FindSourceIndex(node->path) == VFS_SOURCE_CATALOG)
      catalogRoot = node->path;
  }
  ASSERT_FALSE(catalogRoot.empty());
  ASSERT_TRUE(CVfsManager::Instance().IsReadOnly(catalogRoot));
  ASSERT_TRUE(f->BrowseFolder(catalogRoot));
  vmbuitest::PumpPending();
  EXPECT_EQ(f->GetFileView()->GetFolder(), catalogRoot + "/");
  EXPECT_FALSE(Enabled(f, frame_cmd::kNeedsWritableFolder));
}

TEST_F(VirtualFoldersTest, SourceQuestionsAreAskedOnTheUiThreadAndHonoured) {
  virtual_folders_test::WritePng(root_ / "Holiday" / "keep.png", 1);
  virtual_folders_test::WritePng(root_ / "Holiday" / "drop.png", 2);
  ASSERT_TRUE(album_->AddWatchedFolder((root_ / "Holiday").string(), TRUE));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->RouteCommand(album_cmd::kUpdateAlbum);
  vmbuitest::PumpPending();
  CVfsManager& vfs = CVfsManager::Instance();
  ASSERT_NE(vfs.GetFileAttributes(albumRoot_ + "/keep.png"), INVALID_FILE_ATTRIBUTES);

  // Without the program's procedure nothing is asked and the answer is No.
  EXPECT_FALSE(vfs.DeleteFile(albumRoot_ + "/keep.png", TRUE));
  EXPECT_TRUE(AskedSoFar().empty());

  InstallVfsQuestions(vfs);
  // A worker's question waits for the user-interface thread's answer.
  auto deleteOnWorker = [&](const std::string& name) {
    std::future<BOOL> done = std::async(std::launch::async, [&vfs, path = albumRoot_ + "/" + name] {
      return vfs.DeleteFile(path, TRUE);
    });
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return done.wait_for(0ms) == std::future_status::ready; }, "the answer"));
    return done.get();
  };
  Answer(IDNO);
  EXPECT_FALSE(deleteOnWorker("keep.png"));
  EXPECT_TRUE(fs::exists(root_ / "Holiday" / "keep.png"));
  Answer(IDYES);
  EXPECT_TRUE(deleteOnWorker("drop.png"));
  EXPECT_FALSE(fs::exists(root_ / "Holiday" / "drop.png"));
  EXPECT_EQ(vfs.GetFileAttributes(albumRoot_ + "/drop.png"), INVALID_FILE_ATTRIBUTES);

  const std::vector<virtual_folders_test::Asked> asked = AskedSoFar();
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& a : asked) {
    EXPECT_TRUE(a.onUiThread);
    EXPECT_EQ(a.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  }
  EXPECT_NE(asked[0].text.find("keep.png"), std::string::npos) << asked[0].text;
  EXPECT_NE(asked[1].text.find("drop.png"), std::string::npos) << asked[1].text;

  // A question asked on the user-interface thread itself is shown at once;
  // a file name with a format sign is shown as it is.
  Answer(IDNO);
  EXPECT_EQ(vfs.AskMessageBox(24743, MB_OK | MB_ICONEXCLAMATION, "/photos/100%s"), IDNO);
  ASSERT_EQ(AskedSoFar().size(), 3u);
  EXPECT_NE(AskedSoFar()[2].text.find("/photos/100%s"), std::string::npos) << AskedSoFar()[2].text;
}

TEST_F(VirtualFoldersTest, AlbumItemsWhoseFilesAreGoneCarryTheMissingMark) {
  for (int i = 0; i < 3; ++i) virtual_folders_test::WritePng(root_ / "Holiday" / ("beach" + std::to_string(i) + ".png"), i);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(CAlbumCommands::UpdateIfAlbumMissing(*f));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !album_->IsDatabaseMissing(); }, "the album's folder list"));
  vmbuitest::PumpPending();
  CDirTree* tree = f->GetTabContainer()->GetTree();
  tree->SelectItem(VirtualRootItem(tree, albumRoot_));
  vmbuitest::PumpPending();
  ASSERT_EQ(Listed(f).size(), 3u);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return Thumbnails(f) == 3; }, "three thumbnails"));

  // The picture shown in the preview goes away behind the program's back.
  ASSERT_TRUE(f->GetFileView()->SelectItem("beach1.png"));
  vmbuitest::PumpPending();
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  const std::string shown = albumRoot_ + "/beach1.png";
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane->ShownPath() == shown; }, "the picture previewed"));
  fs::remove(root_ / "Holiday" / "beach1.png");
  CBrowserList* list = f->GetFileView()->GetList();
  CFolderModel* model = f->GetFileView()->GetModel();
  auto missing = [&](const char* name) {
    const int32_t i = model->FindItem(name);
    return i >= 0 && (model->GetItemAt(i)->dwFlags & BI_FLAG_MISSING) != 0;
  };
  list->GetThumbWindow()->Refresh();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return missing("beach1.png"); }, "the missing mark"));
  EXPECT_FALSE(missing("beach0.png"));
  EXPECT_FALSE(missing("beach2.png"));
  // The preview lets go of the file that is gone.
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return pane->ShownPath().empty(); }, "the preview cleared"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(list->GetThumbWindow(), "album_missing_mark").empty());

  // The file back: the mark goes at the next paint.
  virtual_folders_test::WritePng(root_ / "Holiday" / "beach1.png", 1);
  list->GetThumbWindow()->Refresh();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !missing("beach1.png"); }, "the mark gone"));
}
