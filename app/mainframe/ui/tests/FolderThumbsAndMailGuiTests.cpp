// The folder-tree thumbnail commands and the e-mail commands driven through
// the main window's command routing: making the thumbnails of a folder and
// every folder below it, clearing them with the options dialog, cancelling a
// build from its progress window, and the files handed to the desktop's mail
// program (a stand-in on the $PATH that records its arguments).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/checkbox.h>
#include <wx/gauge.h>

#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "StandInMail.h"
#include "appcore/AppResources.h"
#include "appdialogs/ProgressDlg.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/DirTree.h"
#include "kExifLib/kExifLib.h"
#include "mainframeui/ClearThumbsDlg.h"
#include "mainframeui/FolderThumbnailCommands.h"
#include "mainframeui/MailCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/WebAlbumCommands.h"
#include "previewui/PreviewPane.h"
#include "print/SendFilesByEmail.h"
#include "testing/RawDng.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace folder_thumbs_gui {

class FolderThumbsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    base_ = vmbtest::MakeScratchDir("thumbs");
    const std::string jpeg = vmbtest::EncodeJpeg(vmbtest::MakeGradient(320, 240));
    for (const char* name : {"Trip/a.jpg", "Trip/b.jpg", "Trip/Day 2/c.jpg", "Trip/Day 2/Beach/d.jpg", "Other/e.jpg"}) {
      fs::create_directories((base_ / name).parent_path());
      vmbtest::WriteFile(base_ / name, jpeg);
    }
    // A link back up the tree: the walks must not go round it.
    fs::create_directory_symlink(base_ / "Trip", base_ / "Trip/Day 2/Back");
    tree_ = {(base_ / "Trip").string(), (base_ / "Trip/Day 2").string(), (base_ / "Trip/Day 2/Beach").string()};
  }
  static int Cached(CMainFrame* f, const std::string& folder) {
    return f->GetFileView()->GetModel()->HasCachedThumbnails(folder);
  }
  // Runs `step` on the progress window once it is up (in its first pump).
  static void OnProgressWindow(CMainFrame* f, std::function<void(CProgressDlg*)> step) {
    f->CallAfter([f, step] {
      for (wxWindow* w : wxTopLevelWindows)
        if (w != f && w->IsShown() && vmbuitest::FindControl<wxGauge>(w, thumbcmd::kProgressBar))
          if (auto* dlg = dynamic_cast<CProgressDlg*>(w)) return step(dlg);
      ADD_FAILURE() << "no progress window";
    });
  }

  // Records every folder the frame shows from now on.
  void RecordBrowsing(CMainFrame* f) {
    browsed_.clear();
    auto before = f->m_onFolderBrowsed;
    f->m_onFolderBrowsed = [this, before](const std::string& folder) {
      browsed_.push_back(folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder);
      if (before) before(folder);
    };
  }
  bool Browsed(const std::string& folder) const {
    return std::find(browsed_.begin(), browsed_.end(), folder) != browsed_.end();
  }

  fs::path base_;
  std::vector<std::string> tree_;
  std::vector<std::string> browsed_;
};

}  // namespace folder_thumbs_gui

using folder_thumbs_gui::FolderThumbsTest;

TEST_F(FolderThumbsTest, MakesAndClearsTheThumbnailsOfTheChosenFolderTree) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(base_.string()));
  const std::string shown = f->GetCurrentFolder();

  Select(f, {"Trip"});
  EXPECT_TRUE(Enabled(f, thumbcmd::kCmdMakeFolderThumbnails));
  EXPECT_TRUE(Enabled(f, thumbcmd::kCmdClearFolderThumbnails));
  Select(f, {});
  EXPECT_FALSE(Enabled(f, thumbcmd::kCmdMakeFolderThumbnails)) << "no folder chosen";

  // Each folder of the tree is shown in turn, so the loader makes its
  // thumbnails, depth first; the link back up is not followed.
  Select(f, {"Trip"});
  RecordBrowsing(f);
  std::string caption, item;
  // The progress window as the second folder comes up.
  auto record = f->m_onFolderBrowsed;
  f->m_onFolderBrowsed = [&, record](const std::string& folder) {
    record(folder);
    if (folder != tree_[1] + "/") return;
    OnProgressWindow(f, [&](CProgressDlg* dlg) {
      caption = dlg->GetTitle().utf8_string();
      item = dlg->GetDlgItemText(thumbcmd::kItemText);
      EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "folder_thumbnails_progress").empty());
    });
  };
  vmbuitest::MessageBoxRecorder ends;
  f->RouteCommand(thumbcmd::kCmdMakeFolderThumbnails);
  // The end is told, and the folder chosen before is chosen again.
  ASSERT_EQ(ends.Count(), 1u);
  EXPECT_NE(ends.Texts()[0].find("3 folder(s)"), std::string::npos) << ends.Texts()[0];
  EXPECT_EQ(f->SelectedNames(), (std::vector<std::string>{"Trip"}));
  EXPECT_EQ(item, tree_[1]);
  EXPECT_EQ(caption, "Make Thumbnails of Folder and Sub-folders");
  std::vector<std::string> walked = browsed_;
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked.back() + "/", shown) << "back in the folder it started from";
  while (!walked.empty() && walked.back() + "/" == shown) walked.pop_back();
  EXPECT_EQ(walked, tree_);
  EXPECT_FALSE(Browsed((base_ / "Other").string())) << "a folder not chosen";
  EXPECT_FALSE(f->GetFileView()->GetModel()->GetForceThumbnails());

  // The options dialog: sub-folders on at first, the choice kept for the
  // next time; Cancel runs nothing.
  Select(f, {"Trip"});
  bool subfoldersAtFirst = false;
  DialogScript top;
  top.Do([&](wxDialog* d) {
       subfoldersAtFirst = vmbuitest::FindControl<wxCheckBox>(d, CClearThumbsDlg::kSubfolders)->GetValue();
       EXPECT_TRUE(d->FindWindow(CClearThumbsDlg::kKeepRecords)->IsEnabled()) << "a folder of the disk";
       EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "clear_thumbnails").empty());
     })
      .Check(CClearThumbsDlg::kSubfolders, BST_UNCHECKED)
      .Check(CClearThumbsDlg::kKeepRecords, BST_CHECKED)
      .Press(IDOK);
  top.Run([&] {
    f->RouteCommand(thumbcmd::kCmdClearFolderThumbnails);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(top.Errors().empty()) << top.Errors().front();
  EXPECT_TRUE(subfoldersAtFirst);
  EXPECT_EQ(CClearThumbsDlg::s_subfolders, 0);
  EXPECT_EQ(CClearThumbsDlg::s_keepRecords, 1);

  bool subfolders = true, keep = false;
  DialogScript cancel;
  cancel.Do([&](wxDialog* d) {
         subfolders = vmbuitest::FindControl<wxCheckBox>(d, CClearThumbsDlg::kSubfolders)->GetValue();
         keep = vmbuitest::FindControl<wxCheckBox>(d, CClearThumbsDlg::kKeepRecords)->GetValue();
       })
      .Check(CClearThumbsDlg::kSubfolders, BST_CHECKED)
      .Press(IDCANCEL);
  cancel.Run([&] {
    f->RouteCommand(thumbcmd::kCmdClearFolderThumbnails);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_FALSE(subfolders);
  EXPECT_TRUE(keep);
  EXPECT_EQ(CClearThumbsDlg::s_subfolders, 0) << "Cancel keeps the last choice";
  CClearThumbsDlg::s_subfolders = 1;
  CClearThumbsDlg::s_keepRecords = 0;
  CloseFrame(f);
}

TEST_F(FolderThumbsTest, TheFolderTreesFolderAndCancel) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder((base_ / "Trip").string()));
  CDirTree* tree = f->GetTabContainer()->GetTree();
  tree->SetFocus();
  vmbuitest::PumpPending();
  ASSERT_TRUE(Enabled(f, thumbcmd::kCmdMakeFolderThumbnails));

  // Cancelled in its progress window: the walk stops before the folders
  // below, and no end is told (the user ended it).
  vmbuitest::MessageBoxRecorder ends;
  RecordBrowsing(f);
  OnProgressWindow(f, [](CProgressDlg* dlg) { dlg->OnCancel(); });
  f->RouteCommand(thumbcmd::kCmdMakeFolderThumbnails);
  EXPECT_FALSE(Browsed(tree_[2]));
  EXPECT_EQ(f->GetCurrentFolder(), tree_[0] + "/");

  // The tree's context menu sends its command to the main window, which
  // takes the tree's folder.
  tree->SetFocus();
  vmbuitest::PumpPending();
  RecordBrowsing(f);
  EXPECT_EQ(ends.Count(), 0u);
  ::SendMessage(f->GetSafeHwnd(), WM_COMMAND, thumbcmd::kCmdMakeFolderThumbnails, 0);
  for (const std::string& folder : tree_) EXPECT_TRUE(Browsed(folder)) << folder;
  EXPECT_EQ(ends.Count(), 1u);
  CloseFrame(f);
}

namespace folder_thumbs_gui {
using mainframetest::StandInMail;
}  // namespace folder_thumbs_gui

TEST_F(FolderThumbsTest, MailsTheChosenPictureWithItsVoiceNote) {
  folder_thumbs_gui::StandInMail mail;
  // A name a shell would split or run: it must arrive as one argument.
  const std::string name = "my \"trip\" $(touch pwned) 'x'";
  const fs::path picture = base_ / (name + ".jpg");
  const fs::path camera = exiftest::CopyCameraFile("CanonEOS450D.jpg", base_);
  {
    EXIFHANDLE exif = kExifLoadFile(camera.c_str());
    ASSERT_NE(exif, nullptr);
    std::string note = name + ".wav";
    EXIFTAGVALUE value{KEXIF_TYPE_ASCII, static_cast<int32_t>(note.size() + 1), note.data()};
    kExifSetTag(exif, KEXIF_TAG_RELATED_SOUND_FILE, &value, 0);
    ASSERT_EQ(kExifSaveFile(exif, camera.c_str()), 0);
    kExifDestroy(exif);
  }
  fs::rename(camera, picture);
  vmbtest::WriteFile(base_ / (name + ".wav"), exiftest::MakeRiff(64));

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(base_.string()));
  Select(f, {"Trip"});
  EXPECT_FALSE(Enabled(f, mailcmd::kCmdMailSelection)) << "folders alone";
  Select(f, {"Trip", name + ".jpg"});
  ASSERT_TRUE(Enabled(f, mailcmd::kCmdMailSelection));

  f->RouteCommand(mailcmd::kCmdMailSelection);
  const std::vector<std::string> args = mail.Arguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--attach");
  EXPECT_EQ(fs::path(args[1]).filename().string(), name + ".jpg");
  EXPECT_EQ(fs::path(args[3]).filename().string(), name + ".wav");
  EXPECT_FALSE(fs::exists(base_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));

  // The previewed file, with its sound file too.
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(f->GetFileView()->SelectItem(name + ".jpg"));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return pane->ShownPath() == picture.string(); }, "picture previewed"));
  ASSERT_TRUE(Enabled(f, mailcmd::kCmdMailPreviewed));
  f->RouteCommand(mailcmd::kCmdMailPreviewed);
  const std::vector<std::string> previewed = mail.Arguments();
  ASSERT_EQ(previewed.size(), 4u);
  EXPECT_EQ(fs::path(previewed[1]).filename().string(), name + ".jpg");
  EXPECT_EQ(fs::path(previewed[3]).filename().string(), name + ".wav");

  // Without a mail program the commands are off.
  setenv("PATH", vmbtest::MakeScratchDir("nothing").c_str(), 1);
  EXPECT_FALSE(Enabled(f, mailcmd::kCmdMailSelection));
  EXPECT_FALSE(Enabled(f, mailcmd::kCmdMailPreviewed));
  CloseFrame(f);
}

// The desktop's mail handler is there but finds no mail program (it ends
// with its code 3 at once): the user hears why and may keep the files in a
// folder of their choice instead.
TEST_F(FolderThumbsTest, MailWithoutAMailProgramSaysSoAndOffersToSaveTheFiles) {
  const fs::path bin = vmbtest::MakeScratchDir("refusing-mail");
  vmbtest::WriteFile(bin / "xdg-email", "#!/bin/sh\necho 'xdg-email: no method available for opening mailto:' >&2\nexit 3\n");
  chmod((bin / "xdg-email").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const fs::path kept = vmbtest::MakeScratchDir("kept for mail");
  std::string chooserCalls;
  emailsend::SetSaveFolderChooser([&](HWND, std::string& folder) {
    chooserCalls += "x";
    folder = kept.string();
    return true;
  });
  vmbuitest::MessageBoxRecorder boxes;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder((base_ / "Trip").string()));
  Select(f, {"a.jpg"});
  ASSERT_TRUE(Enabled(f, mailcmd::kCmdMailSelection));

  // Declined: nothing is kept.
  boxes.QueueAnswer(IDNO);
  f->RouteCommand(mailcmd::kCmdMailSelection);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("No mail program"), std::string::npos) << boxes.Texts()[0];
  EXPECT_TRUE(chooserCalls.empty());
  EXPECT_TRUE(fs::is_empty(kept));

  // Accepted: the picture lands in the chosen folder, and the user is told.
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDOK);
  f->RouteCommand(mailcmd::kCmdMailSelection);
  EXPECT_EQ(chooserCalls, "x");
  EXPECT_EQ(vmbtest::ReadFile(kept / "a.jpg"), vmbtest::ReadFile(base_ / "Trip" / "a.jpg"));
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Texts()[1].find(kept.string()), std::string::npos) << boxes.Texts()[1];
  // A second time the first copy keeps its place.
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  boxes.QueueAnswer(IDOK);
  f->RouteCommand(mailcmd::kCmdMailSelection);
  EXPECT_TRUE(fs::exists(kept / "a (2).jpg"));
  emailsend::SetSaveFolderChooser({});
  setenv("PATH", path.c_str(), 1);
  CloseFrame(f);
}

// Make a Web Album from the main window: the chosen pictures go to the album
// wizard, which writes the album into the folder typed on its first page.
TEST_F(FolderThumbsTest, MakesAWebAlbumOfTheChosenPictures) {
  // The program loads the album library from its own folder; this test
  // program lives elsewhere, so the command is pointed at the built one.
  CWebAlbumCommands::s_library = ALBUMGEN_MODULE;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder((base_ / "Trip").string()));
  Select(f, {"a.jpg", "b.jpg"});
  ASSERT_TRUE(Enabled(f, webalbumcmd::kCmdThumbnailAlbum));
  const fs::path album = vmbtest::MakeScratchDir("web album");
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "web_album_wizard").empty()); })
      .Set(5106, album.string())
      .Press(10063);
  script.Run([&] {
    f->RouteCommand(webalbumcmd::kCmdThumbnailAlbum);
    return INT_PTR{IDOK};
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  for (const char* name : {"index.html", "Thum1.html", "Image1.html", "Image2.html", "a.jpg", "img2.jpg"})
    EXPECT_TRUE(fs::exists(album / name)) << name;
  EXPECT_FALSE(fs::exists(album / "Image3.html")) << "only the chosen pictures";
  CWebAlbumCommands::s_library = webalbumcmd::kAlbumLibrary;
  CloseFrame(f);
}

// Camera RAW files are left out of a web album; chosen alone, the user is
// told why nothing happens, and among other pictures they go silently.
TEST_F(FolderThumbsTest, WebAlbumLeavesOutCameraRawFiles) {
  ASSERT_TRUE(rawtest::WriteDng(base_ / "Trip" / "shot.dng"));
  CWebAlbumCommands::s_library = ALBUMGEN_MODULE;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder((base_ / "Trip").string()));
  CFolderModel* model = f->GetFileView()->GetModel();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return model->FindItem("shot.dng") >= 0; }, "the RAW file listed"));

  vmbuitest::MessageBoxRecorder boxes;
  Select(f, {"shot.dng"});
  f->RouteCommand(webalbumcmd::kCmdThumbnailAlbum);  // no wizard: nothing is left to show
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Texts()[0], appcore::LoadAppString(webalbumcmd::kTextRawLeftOut));

  boxes.Clear();
  Select(f, {"a.jpg", "shot.dng"});
  const fs::path album = vmbtest::MakeScratchDir("raw left out");
  DialogScript script;
  script.Set(5106, album.string()).Press(10063);
  script.Run([&] {
    f->RouteCommand(webalbumcmd::kCmdThumbnailAlbum);
    return INT_PTR{IDOK};
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_TRUE(fs::exists(album / "Image1.html"));
  EXPECT_FALSE(fs::exists(album / "Image2.html")) << "the RAW file has no page";
  CWebAlbumCommands::s_library = webalbumcmd::kAlbumLibrary;
  CloseFrame(f);
}
