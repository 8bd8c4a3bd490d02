// The album folders dialog on a display: it lists the watched folders, adds
// one through the folder picker, updates the chosen folder and all of them,
// sorts by a column, removes after a question, and on closing updates the
// folders never scanned and keeps the check box. Screenshots of each state.

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "appdialogs/ProgressDlg.h"
#include "browserui/FileViewHost.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbumui/ManageAlbumDialog.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

bool IsPng(const std::string& path) { return platform::AsciiLower(path).ends_with(".png"); }

// The title of every dialog at the moment it shows, while this lives.
class ShownDialogTitles : public wxEventFilter {
 public:
  // The filter sees events of the whole program from here on. wxWidgets keeps a plain pointer to
  // it, so the destructor has to take it out again.
  ShownDialogTitles() { wxEvtHandler::AddFilter(this); }
  ~ShownDialogTitles() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // wxEVT_SHOW is also sent on hiding, hence IsShown. The title is copied at that moment, so one
    // set later would not be found here.
    if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
      if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject()))
        titles.push_back(dialog->GetTitle().utf8_string());
    // Lets the event go on to its usual handlers; the filter only watches.
    return Event_Skip;
  }
  std::vector<std::string> titles;
};

class ManageAlbumDialogTest : public vmbuitest::ResourceUiTest {
 protected:
  // The album sits in a manager of the test's own, not in the program's, so dialogs on it are
  // given album_ directly; without it their constructor would look in CVfsManager::Instance().
  void SetUp() override {
    ResourceUiTest::SetUp();
    root_ = vmbtest::MakeScratchDir("album");
    AlbumEnvironment env;
    env.addDefaultFolder = [] { return 0; };
    env.isMediaFile = IsPng;
    auto album = std::make_unique<CVfsAlbumSource>(env);
    album_ = album.get();
    manager_.InstallSource(std::move(album));
    CVfsAlbumRoot rootInfo("Album");
    ASSERT_TRUE(manager_.AddRoot(rootInfo));
    fs::create_directories(root_ / "db");
    ASSERT_TRUE(album_->OpenDatabase((root_ / "db" / "DataBase.data").string()));
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }

  fs::path Folder(const std::string& name, int pictures) {
    const fs::path f = root_ / name;
    fs::create_directories(f);
    for (int i = 0; i < pictures; ++i)
      vmbtest::WritePicture(f / ("p" + std::to_string(i) + ".png"), vmbtest::MakeGradient(4, 4),
                            vmbtest::PictureFormat::Png);
    return f;
  }

  // Answers an empty text when the dialog has no list, so a step fails its later check instead of
  // crashing.
  static std::string Cell(wxDialog* d, int row, int column) {
    auto* list = vmbuitest::FindControl<wxListCtrl>(d, CManageAlbumDialog::kList);
    return list ? list->GetItemText(row, column).utf8_string() : std::string();
  }
  // Leaves just the given row chosen: the others are cleared, and the mask limits the change to
  // the selected state.
  static void Select(wxDialog* d, int row) {
    auto* list = vmbuitest::FindControl<wxListCtrl>(d, CManageAlbumDialog::kList);
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  // A control that is not found counts as disabled.
  static bool Enabled(wxDialog* d, int id) {
    wxWindow* w = vmbuitest::FindChildById(d, id);
    return w && w->IsEnabled();
  }

  fs::path root_;
  CVfsManager manager_;
  CVfsAlbumSource* album_ = nullptr;
};

}  // namespace

TEST_F(ManageAlbumDialogTest, AddsUpdatesSortsRemovesAndUpdatesOnClosing) {
  const fs::path big = Folder("Holiday", 10), small = Folder("Garden", 9), later = Folder("Party", 2);
  // The order of adding gives the rows: Holiday 0, Garden 1 and Gone 2. Gone is never created on
  // disk, which is what the "Folder not found" cell needs.
  ASSERT_TRUE(album_->AddWatchedFolder(big.string(), TRUE));
  ASSERT_TRUE(album_->AddWatchedFolder(small.string(), TRUE));
  ASSERT_TRUE(album_->AddWatchedFolder((root_ / "Gone").string(), TRUE));

  vmbuitest::MessageBoxRecorder boxes;
  // Queued before the dialog runs, as the question comes up in the middle of the script; the yes
  // lets OnRemove go on.
  boxes.QueueAnswer(IDYES);
  CManageAlbumDialog dlg(nullptr, album_);
  // Takes the place of the desktop's folder dialog, so pressing Add puts Party in row 3 with no
  // second window.
  dlg.browseForFolder = [&](wxWindow*, std::string& path) {
    path = later.string();
    return true;
  };
  // Filled by the script's steps while the dialog is open and checked once DoModal has returned.
  std::string never, missing, countBig, afterSort0, afterSort2, scanned;
  bool removeAtStart = true, removeWhenChosen = false;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          never = Cell(d, 0, 1);
          missing = Cell(d, 2, 1);
          removeAtStart = Enabled(d, CManageAlbumDialog::kRemove);
          vmbuitest::SaveScreenshot(d, "album_folders_new");
        })
      .Do([&](wxDialog* d) { Select(d, 0); })
      .Do([&](wxDialog* d) { removeWhenChosen = Enabled(d, CManageAlbumDialog::kRemove); })
      .Press(CManageAlbumDialog::kSyncSelected)
      .Do([&](wxDialog* d) { countBig = Cell(d, 0, 2); })
      .Press(CManageAlbumDialog::kAdd)
      .Press(CManageAlbumDialog::kSyncAll)
      .Do([&](wxDialog* d) {
        // Garden was not the row updated by the Sync Selected step, so a scan time here comes from
        // Sync All.
        scanned = Cell(d, 1, 1);
        // Stands for a click on the header of the count column. ProcessEvent runs OnColumnClick
        // before it returns, so the cells read next are already sorted.
        wxListEvent click(wxEVT_LIST_COL_CLICK, CManageAlbumDialog::kList);
        click.SetColumn(2);
        click.SetEventObject(vmbuitest::FindChildById(d, CManageAlbumDialog::kList));
        vmbuitest::FindChildById(d, CManageAlbumDialog::kList)->GetEventHandler()->ProcessEvent(click);
        afterSort2 = Cell(d, 0, 2) + "," + Cell(d, 1, 2) + "," + Cell(d, 2, 2) + "," + Cell(d, 3, 2);
        vmbuitest::SaveScreenshot(d, "album_folders_updated");
      })
      .Do([&](wxDialog* d) { Select(d, 0); })  // the missing folder, with 0 pictures
      .Press(CManageAlbumDialog::kRemove)
      .Do([&](wxDialog* d) { afterSort0 = Cell(d, 0, 0); })
      .Check(CManageAlbumDialog::kAutoSync, BST_CHECKED)
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();

  EXPECT_EQ(never, "Never");
  EXPECT_EQ(missing, "Folder not found");
  EXPECT_FALSE(removeAtStart);
  EXPECT_TRUE(removeWhenChosen);
  EXPECT_EQ(countBig, "10");
  EXPECT_NE(scanned, "Never");
  // Gone has 0, Party 2, Garden 9 and Holiday 10. As plain text "10" would come before "2"; here
  // the shorter text goes first.
  EXPECT_EQ(afterSort2, "0,2,9,10");
  EXPECT_EQ(afterSort0, later.string());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_YESNO);
  EXPECT_NE(boxes.Boxes()[0].text.find("Stop showing"), std::string::npos);

  // The list was written and the check box kept.
  album_->LoadWatchedFolders();
  // Four folders less the removed one, read again from the stored list.
  EXPECT_EQ(album_->GetWatchedFolderCount(), 3);
  CSettingsStore store;
  EXPECT_EQ(store.GetInt("ManageAlbumDialog", "AutoSync", 0), 1);
}

TEST_F(ManageAlbumDialogTest, ClosingUpdatesFoldersNeverScanned) {
  const fs::path a = Folder("A", 3);
  ASSERT_TRUE(album_->AddWatchedFolder(a.string(), TRUE));
  // Stored before the dialog opens, so OnInitDialog ticks the box and a plain cancel starts the
  // update.
  CSettingsStore().WriteInt("ManageAlbumDialog", "AutoSync", 1);
  CManageAlbumDialog dlg(nullptr, album_);
  vmbuitest::DialogScript script;
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
  EXPECT_EQ(album_->GetWatchedFolder(0).nFiles, 3);
  EXPECT_EQ(album_->GetRecordCount(), 3);

  // Never shown: the main window's update of every folder.
  vmbtest::WritePicture(a / "new.png", vmbtest::MakeGradient(4, 4), vmbtest::PictureFormat::Png);
  // The folder already has a scan time from the close, so the first argument has to be true for
  // the fourth picture to be found: 3 + 1 = 4.
  CManageAlbumDialog hidden(nullptr, album_);
  EXPECT_TRUE(hidden.SyncFolders(true, false));
  EXPECT_EQ(album_->GetWatchedFolder(0).nFiles, 4);
}

TEST_F(ManageAlbumDialogTest, TheAlbumBrowsesInTheFileList) {
  appcore::BuildImageExtensionList();
  // The program's manager shows this test's album.
  auto album = std::make_unique<CVfsAlbumSource>();
  // Unlike the fixture's album, this one is made without an AlbumEnvironment, so IsPng plays no
  // part and the .jpg files count. The pointer is kept because the manager takes the object over.
  CVfsAlbumSource* shown = album.get();
  CVfsManager::Instance().InstallSource(std::move(album));
  CVfsAlbumRoot rootInfo("Album");
  ASSERT_TRUE(CVfsManager::Instance().AddRoot(rootInfo));
  fs::create_directories(root_ / "shown");
  ASSERT_TRUE(shown->OpenDatabase((root_ / "shown" / "DataBase.data").string()));
  shown->SetListMode(CVfsAlbumSource::kListByDate);
  const fs::path a = root_ / "Trip", b = root_ / "Home";
  // Both folders get the same three file names, so the album has to tell the twins apart; the
  // search for "IMG_0001 (#1).jpg" below checks that.
  for (int i = 0; i < 3; ++i) {
    vmbtest::WritePicture(a / ("IMG_000" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(160, 110, 3, i),
                          vmbtest::PictureFormat::Jpeg);
    vmbtest::WritePicture(b / ("IMG_000" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(110, 150, 3, i + 5),
                          vmbtest::PictureFormat::Jpeg);
  }
  ASSERT_TRUE(shown->AddWatchedFolder(a.string(), TRUE));
  ASSERT_TRUE(shown->AddWatchedFolder(b.string(), TRUE));
  CManageAlbumDialog hidden(nullptr, shown);
  ASSERT_TRUE(hidden.SyncFolders(true, false));

  auto* frame = new wxFrame(nullptr, wxID_ANY, "Album", wxDefaultPosition, wxSize(760, 420));
  auto* host = new CFileViewHost(
      frame, wxID_ANY, [](wxWindow* p) { return new wxTextCtrl(p, CFileViewHost::kIdPathBar, "Album"); },
      [](wxWindow* p) { return new wxPanel(p, CFileViewHost::kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24)); });
  frame->Show();
  host->GetList()->SetThumbSize({120, 110});
  // The view host lists disk folders only; the album opens in its model
  // the way the view opens a folder.
  host->UseOwnModel();
  CFolderModel& model = *host->GetModel();
  // The loader rests while Open replaces the items and the list takes them over, and is woken once
  // both agree.
  model.PauseLoader();
  model.Open("Album/", FALSE);
  host->GetList()->SyncWithModel(true, true);
  model.WakeLoader();
  EXPECT_EQ(model.GetSourceType(), VFS_SOURCE_ALBUM);
  ASSERT_EQ(model.GetSize(), 6);
  EXPECT_GE(model.FindItem("IMG_0001 (#1).jpg"), 0);
  // Counts the items holding a thumbnail. It is asked repeatedly while messages are pumped, and
  // goes through WithItems as the loader is filling the items meanwhile.
  auto thumbnails = [&] {
    int n = 0;
    model.WithItems([&] {
      for (int32_t i = 0; i < model.GetSize(); ++i) n += model.GetItemAt(i)->thumb.Held() ? 1 : 0;
    });
    return n;
  };
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return thumbnails() == 6; }, "every thumbnail of the album"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "album_in_file_list").empty());
  // Destroy on a frame takes effect with a delay, so pending events are pumped before the album it
  // shows is taken away. The program's manager outlives the test, so it is left with a new album
  // that has neither this test's root nor its database.
  frame->Destroy();
  vmbuitest::PumpPending();
  CVfsManager::Instance().RemoveRoot("Album");
  CVfsManager::Instance().InstallSource(std::make_unique<CVfsAlbumSource>());
}

TEST_F(ManageAlbumDialogTest, TheUpdateShowsItsProgressAndCanBeCancelled) {
  const fs::path a = Folder("Pictures", 6);
  ASSERT_TRUE(album_->AddWatchedFolder(a.string(), TRUE));
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(500, 300));
  owner->Show();

  // Shows the window after the third file and cancels there.
  class Watching : public CAlbumSyncProgress {
   public:
    using CAlbumSyncProgress::CAlbumSyncProgress;
    // The base call moves the bar first, so the screenshot shows the third file counted. OnCancel
    // is then called directly, and the update is expected to stop before a fourth step.
    void Step() override {
      CAlbumSyncProgress::Step();
      if (++steps == 3 && Dialog()) {
        shot = !vmbuitest::SaveScreenshot(Dialog(), "album_update_progress").empty();
        Dialog()->OnCancel();
      }
    }
    int steps = 0;
    bool shot = false;
  } progress(owner);
  {
    // The window bears the album's name from its first showing on.
    ShownDialogTitles shown;
    album_->SyncWatchedFolders(FALSE, {a.string()}, nullptr, &progress);
    // One entry means one window, and since the title is taken at the show event, it must have
    // been set before that.
    EXPECT_EQ(shown.titles, std::vector<std::string>{"Album"});
  }
  EXPECT_TRUE(progress.shot);
  EXPECT_EQ(progress.steps, 3);
  EXPECT_EQ(album_->GetRecordCount(), 3);  // the files reached before the cancel
  EXPECT_EQ(platform::FileTimeToUInt64(album_->GetWatchedFolder(0).ftLastScan), 0u);

  // An empty folder: no window comes up at all, not even for a moment.
  const fs::path empty = vmbtest::MakeScratchDir("empty-watched");
  struct Counting : CAlbumSyncProgress {
    using CAlbumSyncProgress::CAlbumSyncProgress;
    // Looks right after the base Begin, since a window would be gone again when the update
    // returns; once set, shown stays true.
    void Begin(int total) override {
      CAlbumSyncProgress::Begin(total);
      shown = shown || Dialog() != nullptr;
    }
    bool shown = false;
  } quiet(owner);
  album_->SyncWatchedFolders(FALSE, {empty.string()}, nullptr, &quiet);
  EXPECT_FALSE(quiet.shown);
  owner->Destroy();
}
