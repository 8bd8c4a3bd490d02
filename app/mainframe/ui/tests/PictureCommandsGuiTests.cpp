// The zip, description and rank, EXIF, favourites, editor and wallpaper
// commands driven through the main window's command routing on the sample
// folder, with their dialogs played by control number.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gio/gio.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <zip.h>

#include "FrameGuiFixture.h"
#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "browser/FolderModel.h"
#include "mainframeui/EditorCommands.h"
#include "mainframeui/FavoritesMenu.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/MetadataCommands.h"
#include "mainframeui/PictureCommandSupport.h"
#include "mainframeui/WallpaperCommand.h"
#include "mainframeui/ZipCommands.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DocTemplate.h"
#include "testing/TestEnvironment.h"
#include "VmbComm/FileDialogs.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace picturecmd_test {

// Plays picture commands the way a user would: a window is opened on a folder, items are chosen by
// name, the enabled state is asked and the command is routed. Dialogs, file choosers and message
// boxes are answered by scripts set up before the command, because routing it does not return
// until they are done. Outcomes are then checked where they last, in archives, stored
// descriptions, shortcuts, settings and the album database. The helpers find a command group in
// the window, query a command and inspect zip files without the program's own zip code. Several
// tests swap a source, a store or a chooser, and what is swapped must outlive its use.
template <class T>
T* Group(CMainFrame* f) {
  // The frame keeps ownership of its groups; the pointer handed out is good only while that frame
  // lives.
  for (const auto& g : f->CommandGroups())
    if (auto* p = dynamic_cast<T*>(g.get())) return p;
  return nullptr;
}

// Sends the update notification for the id with a fresh CCmdUI and reads the flag the handlers
// left in it; the command itself is not routed.
bool Enabled(CMainFrame* f, UINT id) {
  CCmdUI ui(id);
  f->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
  return ui.m_bEnabled;
}

// Gives unzip's exit code for an integrity test: 0 for a sound archive, 1 for a mere warning, -1
// when the shell did not exit normally. The quotes keep names with spaces and brackets, such as
// "New Archive (2).zip", in one argument.
int UnzipTest(const fs::path& zip) {
  const std::string cmd = "unzip -tq '" + zip.string() + "' > /dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Reads the entry names with libzip. An archive that cannot be opened gives an empty set, and a
// name stored twice counts once.
std::set<std::string> Entries(const fs::path& zip) {
  std::set<std::string> names;
  int err = 0;
  if (zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &err)) {
    // The names belong to the open archive; the set keeps its own copies, so they remain valid
    // after zip_close.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.insert(zip_get_name(za, i, 0));
    zip_close(za);
  }
  return names;
}

class PictureCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  // A fatal failure in the base SetUp returns from that function alone, so it is checked here
  // before samples are made.
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (!HasFatalFailure()) MakeSamples();
  }
  // The chooser lambdas refer to locals of the test body, which are gone by now, so the chooser is
  // cleared before the base takes the window down.
  void TearDown() override {
    vmbcomm::SetFileChooser({});
    FrameGuiTest::TearDown();
  }
  // Selects the named items of the shown folder, the list focused.
  void Select(CMainFrame* f, const std::vector<std::string>& names) {
    CBrowserList* list = f->GetFileView()->GetList();
    list->SetFocus();
    list->RestoreSelectionByNames(names);
    // Lets the events posted by the new selection be handled before the caller asks for a
    // command's state.
    vmbuitest::PumpPending();
  }
};

}  // namespace picturecmd_test

using picturecmd_test::Enabled;
using picturecmd_test::Entries;

using picturecmd_test::PictureCommandsTest;
using picturecmd_test::UnzipTest;

TEST_F(PictureCommandsTest, PackingIntoNewAndExistingArchives) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const fs::path out = vmbtest::MakeScratchDir("out");
  std::string proposed;
  // Whatever name is proposed, the answer is the same path, so the second packing below meets the
  // archive made by the first.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
    proposed = r.name;
    path = (out / "Trip").string();  // no extension: ".zip" comes
    index = 0;
    return true;
  });

  // Only archives chosen: nothing to pack.
  Select(f, {"pictures.zip"});
  EXPECT_FALSE(Enabled(f, zippack::kCmdPackZip));
  Select(f, {"Holiday", "IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, zippack::kCmdPackZip));
  EXPECT_TRUE(Enabled(f, zippack::kCmdNewZip));
  f->RouteCommand(zippack::kCmdPackZip);
  EXPECT_EQ(proposed, "Holiday.zip");
  const fs::path trip = out / "Trip.zip";
  ASSERT_TRUE(fs::exists(trip));
  // Names are relative to the shown folder, and the chosen folder gets an entry of its own, ending
  // in a slash, besides the file in it.
  EXPECT_EQ(Entries(trip), (std::set<std::string>{"Holiday/", "Holiday/DSC_0100.jpg", "IMG_0001.JPG"}));
  EXPECT_EQ(UnzipTest(trip), 0);

  // Into the same archive again with another picture: what it held stays.
  // A single file leaves its progress window up a moment.
  Select(f, {"progressive.jpg"});
  std::string progressShot;
  // Must be queued before the command is routed: RouteCommand comes back when the packing is over
  // and the progress window has gone.
  f->CallAfter([&] {  // runs in the window's first pump
    for (wxWindow* w : wxTopLevelWindows)
      if (w != f && w->IsShown() && vmbuitest::FindControl<wxGauge>(w, zippack::kProgressBar))
        progressShot = vmbuitest::SaveScreenshot(w, "zip_packing_progress").string();
  });
  f->RouteCommand(zippack::kCmdPackZip);
  EXPECT_EQ(proposed, "progressive.zip") << "a picture's own extension is left out";
  EXPECT_FALSE(progressShot.empty());
  EXPECT_EQ(Entries(trip).count("progressive.jpg"), 1u);
  // Three entries from the first packing and one new picture make four; a rewritten archive would
  // hold one.
  EXPECT_EQ(Entries(trip).size(), 4u);
  EXPECT_EQ(UnzipTest(trip), 0);

  // The whole sample folder into an archive inside it: never into itself.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    path = (samples_ / "All.ZIP").string();
    index = 0;
    return true;
  });
  // The archive goes next to Holiday in the shown folder. Its upper-case extension is accepted as
  // it is, with no second ".zip" added.
  Select(f, {"Holiday"});
  f->RouteCommand(zippack::kCmdPackZip);
  EXPECT_TRUE(fs::exists(samples_ / "All.ZIP"));
  EXPECT_EQ(UnzipTest(samples_ / "All.ZIP"), 0);

  // New empty archives take the next free name.
  const std::string base = piccmd::AppText(zippack::kTextNewArchiveBase, "New Archive");
  // Three rounds give the plain name, then "(2)" and "(3)"; the number starts at 2 because the
  // plain name counts as the first.
  for (int i = 0; i < 3; ++i) {
    f->RouteCommand(zippack::kCmdNewZip);
    vmbuitest::PumpPending();
  }
  EXPECT_TRUE(fs::exists(samples_ / (base + ".zip")));
  EXPECT_TRUE(fs::exists(samples_ / (base + " (2).zip")));
  EXPECT_TRUE(fs::exists(samples_ / (base + " (3).zip")));
  // An empty zip file is just the end of central directory record, which takes 22 bytes without a
  // comment.
  EXPECT_EQ(fs::file_size(samples_ / (base + " (3).zip")), 22u);
  EXPECT_EQ(UnzipTest(samples_ / (base + " (2).zip")), 1);  // "empty archive": a warning, not an error
  CloseFrame(f);
}

TEST_F(PictureCommandsTest, RanksDescriptionsAndExifDialogs) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const std::string jpg = (samples_ / "IMG_0001.JPG").string();
  vmbuitest::MessageBoxRecorder boxes;  // the report's "written" message
  Select(f, {"tone.wav"});
  // A sound file can carry neither a description nor a rank, so these commands stay off for it.
  for (UINT id : {metacmd::kCmdDescriptions, metacmd::kCmdRankDialog, metacmd::kCmdRank1, metacmd::kCmdRankNone})
    EXPECT_FALSE(Enabled(f, id)) << id;
  Select(f, {"IMG_0001.JPG"});
  for (UINT id : {metacmd::kCmdDescriptions, metacmd::kCmdRankDialog, metacmd::kCmdRank1, metacmd::kCmdRankNone,
                  metacmd::kCmdEditExif})
    EXPECT_TRUE(Enabled(f, id)) << id;

  f->RouteCommand(metacmd::kCmdRank2);
  // Starts from a value other than the expected one, so a load that leaves it untouched fails the
  // comparison.
  emDescRank rank = DESCRANK_NONE;
  ASSERT_TRUE(vmbDesc_LoadRank(nullptr, jpg.c_str(), rank));
  EXPECT_EQ(rank, DESCRANK_2);

  // The rank dialog starts at the picture's rank.
  vmbuitest::DialogScript rankScript;
  std::string shot;
  rankScript.Do([&](wxDialog* d) {
    EXPECT_TRUE(vmbuitest::FindControl<wxWindow>(d, 502) != nullptr);
    shot = vmbuitest::SaveScreenshot(d, "rank_dialog_from_frame").string();
  });
  // The picture has rank 2 from the command above; the dialog must change it to 3, so a dialog
  // that stores nothing is noticed.
  rankScript.Set(503, "1").Press(IDOK);
  rankScript.Run([&] {
    f->RouteCommand(metacmd::kCmdRankDialog);
    return IDOK;
  });
  EXPECT_TRUE(rankScript.Errors().empty()) << rankScript.Errors().front();
  EXPECT_FALSE(shot.empty());
  CFolderModel* model = f->GetFileView()->GetModel();
  const int32_t camera = model->FindItem("IMG_0001.JPG");
  // The new rank has to reach the list's model at once, without the folder being opened again.
  EXPECT_EQ(model->GetItemAt(camera)->nRank, 3);
  {
    // The same rank is read from the folder's stored list into a fresh object, which shows that it
    // was saved and not just displayed.
    CvmbDescList stored;
    ASSERT_TRUE(vmbLoadDescList(nullptr, (samples_.string() + "/").c_str(), &stored, DESCLIST_RANK));
    const int at = stored.fnFindItem("IMG_0001.JPG", 0);
    // The index is used on the next line, so a picture that was not found must stop the test here.
    ASSERT_GE(at, 0);
    EXPECT_EQ(stored.fnGetAt(at, 0)->fnGetRank(), DESCRANK_3);
  }
  Select(f, {"progressive.jpg"});
  f->RouteCommand(metacmd::kCmdRankNone);
  EXPECT_EQ(model->GetItemAt(model->FindItem("progressive.jpg"))->nRank, 0);

  // The description dialog over the chosen pictures, from the focused one.
  Select(f, {"IMG_0001.JPG", "progressive.jpg"});
  vmbuitest::DialogScript descScript;
  std::string path;
  // Read fills path while the dialog is open, so path can be checked only after Run has returned.
  descScript.Read(542, &path).Do([&](wxDialog* d) { shot = vmbuitest::SaveScreenshot(d, "description_dialog_from_frame").string(); });
  descScript.Set(541, "Harbour at noon").Press(581);
  descScript.Run([&] {
    f->RouteCommand(metacmd::kCmdDescriptions);
    return IDOK;
  });
  EXPECT_TRUE(descScript.Errors().empty());
  EXPECT_NE(path.find("IMG_0001.JPG"), std::string::npos) << path;
  std::string text;
  // Goes back to the stored description of the first picture, not to the dialog's text field.
  ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, jpg.c_str(), text));
  EXPECT_EQ(text, "Harbour at noon");

  // EXIF edit of the camera picture; the report of it into the folder.
  Select(f, {"IMG_0001.JPG"});
  vmbuitest::DialogScript exifScript;
  exifScript.Do([&](wxDialog* d) { shot = vmbuitest::SaveScreenshot(d, "exif_edit_from_frame").string(); }).Press(IDOK);
  exifScript.Run([&] {
    f->RouteCommand(metacmd::kCmdEditExif);
    return IDOK;
  });
  EXPECT_TRUE(exifScript.Errors().empty());
  // The report command depends on this flag in the model, so it is set by hand instead of waiting
  // for a background load.
  model->GetItemAt(model->FindItem("IMG_0001.JPG"))->dwFlags |= metacmd::kItemExif;  // as the loader finds it
  EXPECT_TRUE(Enabled(f, metacmd::kCmdExifReport));
  vmbuitest::DialogScript reportScript;
  reportScript.Do([&](wxDialog* d) { shot = vmbuitest::SaveScreenshot(d, "exif_report_from_frame").string(); }).Press(IDOK);
  reportScript.Run([&] {
    f->RouteCommand(metacmd::kCmdExifReport);
    return IDOK;
  });
  EXPECT_TRUE(reportScript.Errors().empty());
  bool report = false;
  // rfind with position 0 tests for a prefix: a name that starts with "Report" counts, whatever
  // follows it.
  for (const auto& e : fs::directory_iterator(samples_)) report = report || e.path().filename().string().rfind("Report", 0) == 0;
  EXPECT_TRUE(report);

  // Voice notes: only for JPEGs; the dialog opens over the chosen picture.
  Select(f, {"tone.wav"});
  EXPECT_FALSE(Enabled(f, metacmd::kCmdAudioNotes));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, metacmd::kCmdAudioNotes));
  vmbuitest::DialogScript audioScript;
  bool audioShown = false;
  // An error-free script alone would not say that the dialog came up; the flag is set from inside
  // it.
  audioScript.Do([&](wxDialog*) { audioShown = true; }).Press(IDCANCEL);
  audioScript.Run([&] {
    f->RouteCommand(metacmd::kCmdAudioNotes);
    return IDCANCEL;
  });
  EXPECT_TRUE(audioScript.Errors().empty());
  EXPECT_TRUE(audioShown);

  // Thumbnails again, with nothing chosen: every picture's.
  Select(f, {});
  f->RouteCommand(metacmd::kCmdRefreshThumbnails);
  // The busy count must be back at zero, or the window would go on looking occupied after the
  // command.
  EXPECT_EQ(f->Busy().Count(), 0);
  CloseFrame(f);
}

TEST_F(PictureCommandsTest, FavoritesMenuAndTabToggle) {
  char folderBuf[MAX_PATH] = {};
  appcore::GetFavoritesFolder(folderBuf, sizeof folderBuf);
  const fs::path favorites = folderBuf;
  // Folders without pictures: the thumbnail loader has nothing to do.
  const fs::path places = vmbtest::MakeScratchDir("places");
  fs::create_directories(places / "Holiday");
  fs::create_directories(favorites / "Sub.lnk");  // a folder: no favourite
  // Shortcuts are symbolic links here. The second one points to a folder that does not exist and
  // must be listed all the same.
  fs::create_symlink(places / "Holiday", favorites / "Holiday.lnk");
  fs::create_symlink(places / "gone", favorites / "Gone & lost.lnk");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(places.string()));
  CFavoritesMenu* group = picturecmd_test::Group<CFavoritesMenu>(f);
  ASSERT_NE(group, nullptr);
  wxMenu* popup = f->GetMenuBar()->GetMenu(desktopcmd::kFavoritesPopup);
  group->FillFavoritesMenu(popup);
  // Of the three entries, the real folder Sub.lnk is left out, which leaves two.
  ASSERT_EQ(group->Names().size(), 2u);
  // In name order, each with its id; the label shows '&' as it is.
  EXPECT_EQ(group->Names(), (std::vector<std::string>{"Gone & lost", "Holiday"}));
  // Ids are 10310 plus the place in the list: "Gone & lost" has 10310, "Holiday" 10311, and 10312
  // must not exist.
  ASSERT_NE(popup->FindItem(10310), nullptr);
  // A single '&' in a menu label marks the access key, so it has to be doubled to be shown.
  EXPECT_EQ(popup->FindItem(10310)->GetItemLabel().utf8_string(), "Gone && lost");
  EXPECT_EQ(popup->FindItem(10312), nullptr);

  vmbuitest::MessageBoxRecorder boxes;
  f->RouteCommand(10311);  // Holiday
  EXPECT_EQ(fs::path(f->GetCurrentFolder()), places / "Holiday/");
  f->RouteCommand(10310);  // its folder is gone: a message, the list stays
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(fs::path(f->GetCurrentFolder()), places / "Holiday/");

  // Renaming the favourite whose folder is gone keeps its shortcut.
  vmbuitest::DialogScript rename;
  rename.Set(541, "Old trip").Press(IDOK);
  // Takes the place in the list, not the menu id: 0 is "Gone & lost".
  rename.Run([&] { return static_cast<INT_PTR>(group->RenameFavorite(0)); });
  EXPECT_TRUE(rename.Errors().empty()) << rename.Errors().front();
  // Asks for the link itself; fs::exists would follow it to the folder that is gone and answer
  // false.
  EXPECT_TRUE(fs::is_symlink(favorites / "Old trip.lnk"));
  EXPECT_FALSE(fs::is_symlink(favorites / "Gone & lost.lnk"));
  // Holiday is still at place 1: the rename kept the order, although "Old trip" would sort after
  // it.
  EXPECT_EQ(group->DeleteFavorite(1), 0u);
  EXPECT_FALSE(fs::is_symlink(favorites / "Holiday.lnk"));
  EXPECT_EQ(popup->FindItem(10311), nullptr);

  // More favourites than ids: the first 81 and a message, no dead items.
  for (int i = 0; i < 85; ++i) fs::create_symlink(places, favorites / ("Fav " + std::to_string(100 + i) + ".lnk"));
  const size_t before = boxes.Count();
  group->FillFavoritesMenu(popup);
  vmbuitest::PumpPending();
  // Ids 10310 to 10390 make 81 places; the other five favourites are covered by one message.
  EXPECT_EQ(group->Names().size(), 81u);
  EXPECT_NE(popup->FindItem(10390), nullptr);
  EXPECT_EQ(popup->FindItem(10391), nullptr);
  EXPECT_EQ(boxes.Count(), before + 1);

  // The favourites page and the folder tree by turns.
  f->RouteCommand(desktopcmd::kCmdFavoritesTab);
  EXPECT_EQ(f->GetTabContainer()->GetCurrentTab(), CTabContainer::kFavorites);
  // Enabled gives back only the enabled flag, so the check mark needs a query of its own.
  CCmdUI ui(desktopcmd::kCmdFavoritesTab);
  f->OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_EQ(ui.m_nCheck, 1);
  f->RouteCommand(desktopcmd::kCmdFavoritesTab);
  EXPECT_EQ(f->GetTabContainer()->GetCurrentTab(), CTabContainer::kTree);
  CloseFrame(f);
}

TEST_F(PictureCommandsTest, ExternalEditorsStartWithAnArgumentVector) {
  const fs::path tools = vmbtest::MakeScratchDir("tools");
  const fs::path log = tools / "args.txt";
  const fs::path editor = tools / "editor.sh";
  // The script writes one argument per line to a ".part" file and then renames it. Once args.txt
  // exists it is complete, and the wait below cannot read half of it.
  vmbtest::WriteFile(editor, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log.string() + ".part'\nmv '" +
                                 log.string() + ".part' '" + log.string() + "'\n");
  fs::permissions(editor, fs::perms::owner_all);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CEditorCommands* group = picturecmd_test::Group<CEditorCommands>(f);
  ASSERT_NE(group, nullptr);
  // Replaces the configured editors with a table of the test's own. Entry 1 stays zeroed and
  // counts as switched off, while entries 0 and 2 are on.
  group->m_editorSource = [&] {
    CEditorCommands::EditorTable t{};
    t[0] = {1, "Shell Paint", {}};
    t[2] = {1, "Missing", "/nonexistent/editor"};
    std::snprintf(t[0].path, sizeof t[0].path, "%s", editor.c_str());
    return t;
  };
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {});
  EXPECT_FALSE(Enabled(f, desktopcmd::kCmdFirstEditor));
  // The last name holds the byte 0xE9, which is not valid UTF-8 here; it must reach the editor
  // unchanged.
  Select(f, {"IMG_0001.JPG", "progressive.jpg", std::string("caf\xe9.jpg")});
  vmbuitest::MessageBoxRecorder boxes;
  f->RouteCommand(desktopcmd::kCmdEditor2);  // a missing program: told which, nothing runs
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("\"/nonexistent/editor\""), std::string::npos) << boxes.Texts()[0];
  EXPECT_TRUE(Enabled(f, desktopcmd::kCmdFirstEditor));
  f->RouteCommand(desktopcmd::kCmdFirstEditor);
  // The editor is a process of its own, so the routed command can return before the script has
  // written anything.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return fs::exists(log); }, "editor ran"));
  // One argument per picture, in the list's order, whatever the name holds.
  CFolderModel* model = f->GetFileView()->GetModel();
  // Pairs sort by list index first, so the expected lines follow the order of the list and not the
  // order in which the names were chosen.
  std::vector<std::pair<int32_t, std::string>> chosen;
  for (const char* name : {"IMG_0001.JPG", "progressive.jpg", "caf\xe9.jpg"})
    chosen.emplace_back(model->FindItem(name), (samples_ / name).string());
  std::sort(chosen.begin(), chosen.end());
  std::string expected;
  for (const auto& [index, path] : chosen) expected += path + "\n";
  EXPECT_EQ(vmbtest::ReadFile(log), expected);
  // One program is on record; the failed start of the absent editor left no entry behind.
  EXPECT_EQ(group->m_started.size(), 1u);

  // The menu items: one per enabled editor.
  wxMenu* tools6 = f->GetMenuBar()->GetMenu(desktopcmd::kEditorsPopup);
  const size_t before = tools6->GetMenuItemCount();
  group->InsertEditorMenuItems(tools6, desktopcmd::kEditorsMenuPosition);
  // Ids are 10436 plus the table place: 0 gives 10436, the switched-off 1 leaves 10437 out, and 2
  // gives 10438. An editor whose program does not exist still gets its item.
  ASSERT_NE(tools6->FindItem(10436), nullptr);
  EXPECT_EQ(tools6->FindItem(10437), nullptr);
  EXPECT_NE(tools6->FindItem(10438), nullptr);
  EXPECT_EQ(tools6->FindItem(10436)->GetItemLabel().utf8_string(),
            appcommon::FormatText(piccmd::AppText(desktopcmd::kTextEditWith, "Edit with %s"), {"Shell Paint"}));
  group->InsertEditorMenuItems(tools6, desktopcmd::kEditorsMenuPosition);  // again: not twice
  // Two editors are on, so two items are added, and the second call leaves the count alone.
  EXPECT_EQ(tools6->GetMenuItemCount(), before + 2);
  CloseFrame(f);
}

TEST_F(PictureCommandsTest, WallpaperThroughThePrivateDesktopSetting) {
  // Must come before GIO picks its default store, so that the wallpaper goes to memory and not to
  // the settings of whoever runs the tests.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CWallpaperCommand* group = picturecmd_test::Group<CWallpaperCommand>(f);
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"IMG_0001.JPG", "progressive.jpg"});
  EXPECT_FALSE(Enabled(f, desktopcmd::kCmdWallpaper));
  Select(f, {"Holiday"});
  EXPECT_FALSE(Enabled(f, desktopcmd::kCmdWallpaper));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, desktopcmd::kCmdWallpaper));
  f->RouteCommand(desktopcmd::kCmdWallpaper);
  // A new settings object reads the same in-memory store, so it sees what the command has written.
  GSettings* settings = g_settings_new(desktopcmd::kBackgroundSchema);
  gchar* uri = g_settings_get_string(settings, "picture-uri");
  gchar* file = g_filename_from_uri(uri, nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  // Compares contents, not paths, so the setting may point to a copy of the picture.
  EXPECT_EQ(vmbtest::ReadFile(file), vmbtest::ReadFile(samples_ / "IMG_0001.JPG"));
  g_free(file);
  g_free(uri);
  g_object_unref(settings);
  // A desktop without the setting: a message, nothing else.
  group->m_schema = "org.example.no.background";
  vmbuitest::MessageBoxRecorder boxes;
  // The schema is looked up when the command runs, so the changed name counts even after an
  // earlier success.
  f->RouteCommand(desktopcmd::kCmdWallpaper);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("background"), std::string::npos);
  CloseFrame(f);
}

// The desktop's settings service cannot be reached: its store takes the
// value and loses it again. The user is told so, with the reason.
TEST_F(PictureCommandsTest, WallpaperThatTheDesktopRefusesIsReported) {
  g_object_unref(g_settings_new(desktopcmd::kBackgroundSchema));  // the settings stores are known from here
  GIOExtensionPoint* point = g_io_extension_point_lookup("gsettings-backend");
  GIOExtension* dconf = point ? g_io_extension_point_get_extension_by_name(point, "dconf") : nullptr;
  // Leaves before a window is made or the environment is changed, so there is nothing to undo.
  if (!dconf) GTEST_SKIP() << "no dconf settings store here";
  // Points to a socket that does not exist, and does so before the store is created, so the store
  // has no bus to reach.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (vmbtest::TempDir() / "no-bus").string()).c_str(), 1);
  // Creates the dconf store directly from its type, past the default choice that the environment
  // can steer to memory.
  auto* store = static_cast<GSettingsBackend*>(g_object_new(g_io_extension_get_type(dconf), nullptr));
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CWallpaperCommand* group = picturecmd_test::Group<CWallpaperCommand>(f);
  ASSERT_NE(group, nullptr);
  group->m_backend = store;
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"IMG_0001.JPG"});
  ASSERT_TRUE(Enabled(f, desktopcmd::kCmdWallpaper));
  vmbuitest::MessageBoxRecorder boxes;
  f->RouteCommand(desktopcmd::kCmdWallpaper);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("wallpaper"), std::string::npos) << boxes.Texts()[0];
  EXPECT_NE(boxes.Texts()[0].find("did not keep"), std::string::npos) << boxes.Texts()[0];
  // The group merely borrows the store and lives until the window closes, so its pointer is
  // cleared before the test drops its reference.
  group->m_backend = nullptr;
  g_object_unref(store);
  CloseFrame(f);
}

TEST_F(PictureCommandsTest, FoldersAddedToTheAlbumOneQuestionEach) {
  fs::create_directories(samples_ / "A");
  fs::create_directories(samples_ / "B");
  vmbtest::WriteFile(samples_ / "A" / "a.jpg", vmbtest::ReadFile(samples_ / "progressive.jpg"));
  // A fresh album of this test's own in the program's file system.
  CVfsManager& vfs = CVfsManager::Instance();
  auto made = std::make_unique<CVfsAlbumSource>();
  // InstallSource takes over ownership; the plain pointer is kept to query the album and is good
  // while the source stays installed.
  CVfsAlbumSource* album = made.get();
  std::unique_ptr<CVfsSource> previous = vfs.InstallSource(std::move(made));
  const fs::path data = vmbtest::MakeScratchDir("album") / "DataBase" / "DataBase.data";
  fs::create_directories(data.parent_path());
  EXPECT_TRUE(album->OpenDatabase(data.string()));
  album->LoadWatchedFolders();
  // The checks below compare with this count, so they hold whatever number of watched folders the
  // album starts with.
  const int before = album->GetWatchedFolderCount();

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"A", "B", "Holiday"});
  EXPECT_TRUE(Enabled(f, metacmd::kCmdAddToAlbum));
  {
    // Yes for A, Cancel for B: Holiday is not asked.
    vmbuitest::MessageBoxRecorder boxes;
    // Answers are used in the order queued: Yes adds A, Cancel stops at B. Two boxes for three
    // folders show that the loop ended there.
    boxes.QueueAnswer(IDYES);
    boxes.QueueAnswer(IDCANCEL);
    f->RouteCommand(metacmd::kCmdAddToAlbum);
    EXPECT_EQ(boxes.Count(), 2u);
    if (!boxes.Boxes().empty()) {
      EXPECT_NE(boxes.Boxes()[0].text.find((samples_ / "A").string()), std::string::npos);
      // The low four bits of a message box type hold its set of buttons; the mask drops icon and
      // default button flags.
      EXPECT_EQ(boxes.Boxes()[0].type & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    }
  }
  // Loads the list from the database again, so the folder counts only if it was really stored.
  album->LoadWatchedFolders();
  EXPECT_EQ(album->GetWatchedFolderCount(), before + 1);
  if (album->GetWatchedFolderCount() == before + 1) {
    // Places start at 0, so the old count is the place of the folder just added.
    EXPECT_EQ(fs::path(album->GetWatchedFolder(before).szPath), samples_ / "A");
  }
  Select(f, {"Holiday"});
  EXPECT_TRUE(Enabled(f, metacmd::kCmdAddToAlbum));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_FALSE(Enabled(f, metacmd::kCmdAddToAlbum));
  CloseFrame(f);
  // The former source goes back after the window has closed; the test's album is then released,
  // and its plain pointer must not be used again.
  vfs.InstallSource(std::move(previous));
}
