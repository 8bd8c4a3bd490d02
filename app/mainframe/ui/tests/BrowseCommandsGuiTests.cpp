// The browse and file commands driven through the main window's command
// routing on the sample folder: numbered series, thumbnail sizes, back and
// forward, the go-to-folder dialog with the folder browser, copy, cut and
// paste, saving the frames of a two-page picture, saving voice notes and
// opening a file with the desktop's program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "FrameGuiFixture.h"
#include "ExifTestSupport.h"
#include "K32BROWS/k32Brows.h"
#include "VmbExif/VmbExif.h"
#include "appcore/FileKinds.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browserui/FileClipboard.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "k32File/k32File.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/BrowseCommands.h"
#include "mainframeui/GoToFolderDlg.h"
#include "mainframeui/PathBar.h"
#include "mainframeui/SaveFramesDlg.h"
#include "mainframeui/MainFrame.h"
#include "metadata/AudioNotes.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace browse_commands_gui {

class BrowseCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (!HasFatalFailure()) MakeSamples();
  }
  void TearDown() override {
    k32brows::SetFolderChooser({});
    browsecmd::SetFolderBrowser({});
    FrameGuiTest::TearDown();
  }
  static std::vector<std::string> Selected(CMainFrame* f) {
    std::vector<std::string> names = f->SelectedNames();
    std::sort(names.begin(), names.end());
    return names;
  }
  // Waits until the thumbnail loader has given the item these flags.
  static bool WaitForFlags(CMainFrame* f, const std::string& name, DWORD flags) {
    return vmbuitest::PumpUntil(
        [&] {
          CFolderModel* model = f->GetFileView()->GetModel();
          bool done = false;
          model->WithItems([&] {
            const int32_t i = model->FindItem(name.c_str());
            const BROWSERITEM* item = i >= 0 ? model->GetItemAt(i) : nullptr;
            done = item && (item->dwFlags & flags) == flags;
          });
          return done;
        },
        "flags of " + name);
  }
  static std::function<void(wxDialog*)> Shot(const std::string& name) {
    return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
  }
};

}  // namespace browse_commands_gui

using browse_commands_gui::BrowseCommandsTest;

TEST_F(BrowseCommandsTest, SeriesSizesAndHistory) {
  fs::copy_file(samples_ / "IMG_0001.JPG", samples_ / "IMG_0012.JPG");
  fs::copy_file(samples_ / "IMG_0001.JPG", samples_ / "IMG_7.JPG");
  fs::copy_file(samples_ / "IMG_0001.JPG", samples_ / "IMG_.JPG");
  fs::copy_file(samples_ / "IMG_0001.JPG", samples_ / "IMG_12a.JPG");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));

  // Numbered series of IMG_0012.JPG.
  Select(f, {"IMG_0012.JPG"});
  EXPECT_TRUE(Enabled(f, browsecmd::kNumberedSeries));
  f->RouteCommand(browsecmd::kNumberedSeries);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0012.JPG", "IMG_7.JPG"}));
  Select(f, {"Holiday"});
  EXPECT_FALSE(Enabled(f, browsecmd::kNumberedSeries));
  Select(f, {"IMG_0001.JPG", "alpha.png"});
  EXPECT_FALSE(Enabled(f, browsecmd::kNumberedSeries));

  // The commands are in the menus.
  for (UINT id : {10002u, 10115u, 10213u, 10220u, 10414u, 10418u, 10439u, 10440u, 10506u})
    EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;

  // The custom size item never reads like one of the fixed sizes (80 x 80
  // is the custom size at first).
  CSettingsStore().WriteInt(appcore::PreferenceSection(3).c_str(), "Width", 80);
  CSettingsStore().WriteInt(appcore::PreferenceSection(3).c_str(), "Height", 80);
  {
    const std::string customText = Update(f, browsecmd::kThumbSizeCustom).m_strText;
    for (int id = 10213; id <= 10219; ++id)
      EXPECT_NE(f->GetMenuBar()->FindItem(id)->GetItemLabelText().utf8_string(), customText) << id;
  }

  // Thumbnail sizes and their marks; the custom size from the preferences.
  CSettingsStore().WriteInt(appcore::PreferenceSection(3).c_str(), "Width", 100);
  CSettingsStore().WriteInt(appcore::PreferenceSection(3).c_str(), "Height", 120);
  CBrowserList* list = f->GetFileView()->GetList();
  f->RouteCommand(10213);
  EXPECT_EQ(list->GetThumbSize().width, 64);
  EXPECT_EQ(list->GetThumbSize().height, 64);
  EXPECT_EQ(Update(f, 10213).m_nCheck, 1);
  EXPECT_EQ(Update(f, 10216).m_nCheck, 0);
  f->RouteCommand(browsecmd::kThumbSizeCustom);
  EXPECT_EQ(list->GetThumbSize().width, 100);
  EXPECT_EQ(list->GetThumbSize().height, 120);
  const CCmdUI custom = Update(f, browsecmd::kThumbSizeCustom);
  EXPECT_EQ(custom.m_nCheck, 1);
  EXPECT_EQ(custom.m_strText, "100 x 120");
  EXPECT_EQ(Update(f, 10213).m_nCheck, 0);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "browse_commands_custom_size").empty());

  // Back and forward; a folder deleted meanwhile leaves the history.
  const fs::path holiday = samples_ / "Holiday";
  const fs::path other = vmbtest::MakeScratchDir("other");
  ASSERT_TRUE(f->BrowseFolder(holiday.string()));
  ASSERT_TRUE(f->BrowseFolder(other.string()));
  EXPECT_TRUE(Enabled(f, browsecmd::kBack));
  EXPECT_FALSE(Enabled(f, browsecmd::kForward));
  f->RouteCommand(browsecmd::kBack);
  EXPECT_EQ(f->GetCurrentFolder(), holiday.string() + "/");
  f->RouteCommand(browsecmd::kBack);
  EXPECT_EQ(f->GetCurrentFolder(), samples_.string() + "/");
  EXPECT_FALSE(Enabled(f, browsecmd::kBack));
  EXPECT_TRUE(Enabled(f, browsecmd::kForward));
  fs::remove_all(other);
  f->RouteCommand(browsecmd::kForward);
  EXPECT_EQ(f->GetCurrentFolder(), holiday.string() + "/");
  f->RouteCommand(browsecmd::kForward);  // the other folder is gone: nothing happens
  EXPECT_EQ(f->GetCurrentFolder(), holiday.string() + "/");
  EXPECT_FALSE(Enabled(f, browsecmd::kForward));
  const CBrowseHistory* history = nullptr;
  for (const auto& group : f->CommandGroups()) {
    if (const auto* browse = dynamic_cast<const CBrowseCommands*>(group.get())) history = &browse->History();
  }
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Entries(), (std::vector<std::string>{samples_.string() + "/", holiday.string() + "/"}));
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, GoToFolderWithTheFolderBrowser) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const fs::path holiday = samples_ / "Holiday";
  std::string chooserStart;
  k32brows::SetFolderChooser([&](const std::string& start, std::string& chosen) {
    chooserStart = start;
    chosen = holiday.string();
    return true;
  });
  // The browse library as the program loads it, here linked in.
  browsecmd::SetFolderBrowser([](HWND owner, const std::string& start, std::string& chosen) {
    HGLOBAL block = nullptr;
    if (!kbFindFile(owner, nullptr, owner, start.c_str(), KB_MODE_FOLDER, &block, 0, 1)) return false;
    chosen = static_cast<const char*>(block);
    std::free(block);
    return true;
  });
  vmbuitest::MessageBoxRecorder boxes;
  DialogScript go;
  std::string typed;
  go.Set(CGoToFolderDlg::kPathEdit, (samples_ / "missing").string())
      .Press(IDOK)  // refused: the dialog stays
      .Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Set(CGoToFolderDlg::kPathEdit, samples_.string())
      .Press(CGoToFolderDlg::kBrowse)
      .Read(CGoToFolderDlg::kPathEdit, &typed)
      .Do(Shot("go_to_folder"))
      .Set(CGoToFolderDlg::kPathEdit, "  " + holiday.string() + "  ")
      .Press(IDOK);
  go.Run([&] {
    f->RouteCommand(browsecmd::kGoToFolder);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(go.Errors().empty()) << (go.Errors().empty() ? "" : go.Errors().front());
  EXPECT_EQ(chooserStart, samples_.string());
  EXPECT_EQ(typed, holiday.string());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("does not exist"), std::string::npos);
  EXPECT_EQ(f->GetCurrentFolder(), holiday.string() + "/");
  EXPECT_EQ(f->GetFileView()->GetPathBar()->GetCombo()->GetValue().utf8_string(), holiday.string() + "/");
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, CopyCutAndPaste) {
  const fs::path target = vmbtest::MakeScratchDir("target");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {".."});
  EXPECT_FALSE(Enabled(f, browsecmd::kCopy));
  EXPECT_FALSE(Enabled(f, browsecmd::kCut));
  Select(f, {"IMG_0001.JPG", "alpha.png"});
  EXPECT_TRUE(Enabled(f, browsecmd::kCopy));
  EXPECT_TRUE(Enabled(f, browsecmd::kCut));
  f->RouteCommand(browsecmd::kCopy);
  std::vector<std::string> files;
  bool cut = true;
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  EXPECT_FALSE(cut);
  EXPECT_EQ(files.size(), 2u);

  // With the focus in the folder tree, copy takes the tree's folder.
  f->GetTabContainer()->GetTree()->SetFocus();
  vmbuitest::PumpPending();
  EXPECT_TRUE(Enabled(f, browsecmd::kCopy));
  f->RouteCommand(browsecmd::kCopy);
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]), samples_);
  Select(f, {"IMG_0001.JPG", "alpha.png"});
  f->RouteCommand(browsecmd::kCopy);

  ASSERT_TRUE(f->BrowseFolder(target.string()));
  f->GetFileView()->GetList()->SetFocus();
  EXPECT_TRUE(Enabled(f, browsecmd::kPaste));
  f->RouteCommand(browsecmd::kPaste);
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] { return fs::exists(target / "IMG_0001.JPG") && fs::exists(target / "alpha.png"); }, "pasted copies"));
  EXPECT_TRUE(fs::exists(samples_ / "IMG_0001.JPG"));

  // Cut and paste moves.
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"progressive.jpg"});
  f->RouteCommand(browsecmd::kCut);
  ASSERT_TRUE(GetClipboardFileList(&files, &cut));
  EXPECT_TRUE(cut);
  ASSERT_TRUE(f->BrowseFolder(target.string()));
  f->GetFileView()->GetList()->SetFocus();
  f->RouteCommand(browsecmd::kPaste);
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] { return fs::exists(target / "progressive.jpg") && !fs::exists(samples_ / "progressive.jpg"); },
      "moved file"));

  // Ctrl+V in the list: the list pastes, and the frame adds no second paste
  // of its own for the same keys.
  const fs::path keyed = vmbtest::MakeScratchDir("keyed");
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"alpha.png"});
  f->RouteCommand(browsecmd::kCopy);
  ASSERT_TRUE(f->BrowseFolder(keyed.string()));
  // The keys go to the window that draws the thumbnails, as a click there
  // leaves them.
  CBrowserList* list = f->GetFileView()->GetList();
  (list->GetThumbWindow() ? list->GetThumbWindow() : list)->SetFocus();
  vmbuitest::PumpPending();
  wxUIActionSimulator keys;
  keys.KeyDown('v', wxMOD_CONTROL);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(keyed / "alpha.png"); }, "pasted by the keys"));
  vmbuitest::PumpPending();
  keys.KeyUp('v', wxMOD_CONTROL);
  vmbuitest::PumpPending();
  EXPECT_EQ(std::distance(fs::directory_iterator(keyed), fs::directory_iterator()), 1);

  // The same keys let go before the frame's commands run, as a fast typist
  // lets them go: the frame's key hook and the list see the press, and then
  // nothing is held. Still one paste (into the file's own folder, where each
  // paste makes a copy under a new name).
  fs::copy_file(samples_ / "alpha.png", keyed / "beta.png");
  ASSERT_TRUE(f->BrowseFolder(keyed.string()));
  Select(f, {"beta.png"});
  f->RouteCommand(browsecmd::kCopy);
  wxWindow* drawn = list->GetThumbWindow() ? list->GetThumbWindow() : list;
  drawn->SetFocus();
  vmbuitest::PumpPending();
  // Ctrl+V for the thumbnails' window: the frame's key hook first, then the
  // window itself when the hook lets the key go on.
  const auto ctrlV = [&] {
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = 'V';
    hook.SetControlDown(true);
    hook.SetEventObject(drawn);
    hook.Skip(false);
    f->GetEventHandler()->ProcessEvent(hook);
    if (hook.GetSkipped()) {
      wxKeyEvent down(wxEVT_KEY_DOWN);
      down.m_keyCode = 'V';
      down.SetControlDown(true);
      down.SetEventObject(drawn);
      drawn->GetEventHandler()->ProcessEvent(down);
    }
  };
  ctrlV();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(keyed / "Copy of beta.png"); }, "pasted by the keys"));
  for (int i = 0; i < 5; ++i) vmbuitest::PumpPending();
  EXPECT_FALSE(fs::exists(keyed / "Copy (1) of beta.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(keyed), fs::directory_iterator()), 3);

  // The hook decides for the window the key goes to, not for the one last
  // reported focused: that report lags on a busy machine, and a paste
  // posted by the frame as well pasted twice (the second one asking to
  // replace the first one's files, a question nobody answered). A question
  // asked is left open by the script and reported.
  f->GetTabContainer()->GetTree()->SetFocus();
  vmbuitest::PumpPending();
  ASSERT_NE(wxWindow::FindFocus(), drawn);
  DialogScript noQuestion;
  noQuestion.Run([&] {
    ctrlV();
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(keyed / "Copy (1) of beta.png"); }, "pasted again"));
    for (int i = 0; i < 5; ++i) vmbuitest::PumpPending();
    return INT_PTR{IDOK};
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(noQuestion.Errors().empty()) << (noQuestion.Errors().empty() ? "" : noQuestion.Errors().front());
  EXPECT_FALSE(fs::exists(keyed / "Copy (2) of beta.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(keyed), fs::directory_iterator()), 4);
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, SaveTheFramesOfATwoPagePicture) {
  const fs::path out = vmbtest::MakeScratchDir("frames");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_FALSE(Enabled(f, browsecmd::kSaveFrames));
  ASSERT_TRUE(WaitForFlags(f, "two_pages.tif", browsecmd::kFlagMultiFrame));
  Select(f, {"two_pages.tif"});
  EXPECT_TRUE(Enabled(f, browsecmd::kSaveFrames));

  // Cancel saves nothing; OK saves both pages into the chosen folder.
  DialogScript cancel;
  cancel.Press(IDCANCEL);
  cancel.Run([&] {
    f->RouteCommand(browsecmd::kSaveFrames);
    return INT_PTR{IDCANCEL};
  });
  DialogScript save;
  std::string name, base, pattern;
  save.Read(CSaveFramesDlg::kFileNameText, &name)
      .Read(CSaveFramesDlg::kBaseNameEdit, &base)
      .Read(CSaveFramesDlg::kPatternText, &pattern)
      .Set(CSaveFramesDlg::kFolderEdit, out.string())
      .Set(CSaveFramesDlg::kBaseNameEdit, "page")
      .Do(Shot("save_frames"))
      .Press(IDOK);
  save.Run([&] {
    f->RouteCommand(browsecmd::kSaveFrames);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(save.Errors().empty()) << (save.Errors().empty() ? "" : save.Errors().front());
  EXPECT_EQ(name, "two_pages.tif");
  EXPECT_EQ(base, "two_pages");
  EXPECT_EQ(pattern, "_#.tif");
  for (const char* page : {"page_1.tif", "page_2.tif"}) {
    const fs::path p = out / page;
    ASSERT_TRUE(fs::exists(p)) << page;
    HGLOBAL data = kfFileGetFileData(p.c_str(), nullptr);
    ASSERT_NE(data, nullptr) << page;
    const auto* info = static_cast<const IMAGEFILEINFO*>(data);
    EXPECT_EQ(info->nFrames, 1);
    EXPECT_EQ(info->image.nWidth, 200);
    EXPECT_EQ(info->image.nHeight, 150);
    k32FileFreeFileData(data);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
  // The browser is not left busy.
  EXPECT_EQ(f->Busy().Count(), 0);
  EXPECT_TRUE(f->Busy().IsIdle());
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, SaveVoiceNotesAsSoundFiles) {
  const fs::path picture = exiftest::CopyCameraFile("CanonEOS450D.jpg", samples_);
  const fs::path wav = vmbtest::MakeScratchDir("note") / "note.wav";
  const std::string riff = exiftest::MakeRiff(20000);
  vmbtest::WriteFile(wav, riff);
  ASSERT_EQ(metadata::StoreAudioNote(picture.string(), picture.string(), wav.string(), true, false,
                                     [](UINT, const std::string&, UINT) { return IDYES; }),
            1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_FALSE(Enabled(f, browsecmd::kSaveVoiceNotes));
  ASSERT_TRUE(WaitForFlags(f, picture.filename().string(), browsecmd::kFlagVoiceNote | browsecmd::kFlagExif));
  Select(f, {picture.filename().string(), "IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, browsecmd::kSaveVoiceNotes));
  f->RouteCommand(browsecmd::kSaveVoiceNotes);
  const fs::path saved = samples_ / "CanonEOS450D.WAV";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(vmbtest::ReadFile(saved), riff);

  // Again: the sound file exists; skipping keeps it as it is.
  vmbtest::WriteFile(saved, "kept");
  DialogScript skip;
  std::string asked;
  skip.Read(541, &asked).Do(Shot("voice_note_exists")).Press(583);
  skip.Run([&] {
    f->RouteCommand(browsecmd::kSaveVoiceNotes);
    return INT_PTR{3};
  });
  EXPECT_EQ(asked, saved.string());
  EXPECT_EQ(vmbtest::ReadFile(saved), "kept");
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, OpenWithTheDesktopsProgram) {
  // A stand-in for the desktop's opener records the arguments it was given.
  const fs::path bin = vmbtest::MakeScratchDir("bin");
  const fs::path record = bin / "opened.txt";
  vmbtest::WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.string() + "\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const std::string odd = "it's a \"test\"; $(touch x) & more.jpg";
  fs::copy_file(samples_ / "IMG_0001.JPG", samples_ / odd);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"Holiday"});
  EXPECT_FALSE(Enabled(f, browsecmd::kOpenWithProgram));
  Select(f, {odd, "Holiday"});
  EXPECT_TRUE(Enabled(f, browsecmd::kOpenWithProgram));
  f->RouteCommand(browsecmd::kOpenWithProgram);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(record) && fs::file_size(record) > 2; }, "opener ran"));
  EXPECT_EQ(vmbtest::ReadFile(record), "1\n" + (samples_ / odd).string() + "\n");
  EXPECT_FALSE(fs::exists(samples_ / "x"));

  // A shortcut (our own links are symbolic links) opens what it points to.
  const fs::path elsewhere = vmbtest::MakeScratchDir("elsewhere") / "target.png";
  fs::copy_file(samples_ / "alpha.png", elsewhere);
  fs::create_symlink(elsewhere, samples_ / "shortcut.lnk");
  fs::remove(record);
  f->PostMessage(WM_VMB_REFRESH, 0, 0);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return f->GetFileView()->GetModel()->FindItem("shortcut.lnk") >= 0; },
                                   "the shortcut listed"));
  Select(f, {"shortcut.lnk"});
  f->RouteCommand(browsecmd::kOpenWithProgram);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(record) && fs::file_size(record) > 2; }, "opener ran again"));
  EXPECT_EQ(vmbtest::ReadFile(record), "1\n" + elsewhere.string() + "\n");
  setenv("PATH", path.c_str(), 1);
  CloseFrame(f);
}

TEST_F(BrowseCommandsTest, StartFolderByThePreference) {
  const fs::path holiday = samples_ / "Holiday";
  ASSERT_TRUE(fs::is_directory(holiday));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(holiday.string()));
  CloseFrame(f);
  tmpl_.reset();

  // The tree's own choice: where it was left at the last close.
  f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->OpenStartFolder(0, std::string()));
  EXPECT_EQ(fs::path(f->GetFileView()->GetFolder()), fs::path(holiday.string() + "/"));
  CDirTree* tree = f->GetTabContainer()->GetTree();
  EXPECT_EQ(tree->Model().GetItemPath(tree->GetSelectedTreeItem()), holiday.string());
  // The tree's root.
  ASSERT_TRUE(f->OpenStartFolder(1, std::string()));
  EXPECT_TRUE(tree->IsRootSelected());
  EXPECT_EQ(fs::path(f->GetFileView()->GetFolder()), fs::path(tree->Model().GetItemPath(tree->Model().Root()) + "/"));
  // The fixed start folder; one that is gone leaves the choice to the tree.
  ASSERT_TRUE(f->OpenStartFolder(2, samples_.string()));
  EXPECT_EQ(fs::path(f->GetFileView()->GetFolder()), fs::path(samples_.string() + "/"));
  ASSERT_TRUE(f->OpenStartFolder(2, (samples_ / "gone").string()));
  EXPECT_EQ(fs::path(f->GetFileView()->GetFolder()), fs::path(holiday.string() + "/"));
}
