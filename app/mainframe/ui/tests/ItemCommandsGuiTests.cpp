// The commands on the chosen item driven through the main window's command
// routing: the item menu fitted to the chosen item, one picture to the
// clipboard, deleting and renaming (also a search result, whose real file
// takes the new name), the shot information of the focused picture, and a
// network path in the go-to-folder dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "FrameGuiFixture.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/LeftPane.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CameraInfoBar.h"
#include "mainframeui/GoToFolderDlg.h"
#include "mainframeui/ItemCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/SearchCommands.h"
#include "platform/ResourceUi.h"
#include "searchui/FindDialog.h"
#include "search/VfsSearchSource.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vmbuitest/DialogScript.h"

namespace fs = std::filesystem;

namespace item_commands_gui {

class ItemCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    MakeSamples();
  }
  void RestoreHooks() override {
    browsecmd::SetMountTableSource({});
  }
  static int32_t IndexOf(CMainFrame* f, const std::string& name) {
    wxListCtrl* list = f->GetFileView()->GetList();
    for (long i = 0; i < list->GetItemCount(); ++i)
      if (list->GetItemText(i).utf8_string() == name) return static_cast<int32_t>(i);
    return -1;
  }
};

}  // namespace item_commands_gui

using item_commands_gui::ItemCommandsTest;

// A picture offers its shot and file information, a video or sound its
// media information, a folder or several items none of them; the shot
// information item comes back with its own text.
TEST_F(ItemCommandsTest, ItemMenuFollowsTheChosenItem) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  wxMenu* menu = f->GetMenuBar()->GetMenu(0);
  ASSERT_NE(menu, nullptr);
  // The item's text as the resources give it: the frame's menu holds the
  // item only while a picture is chosen.
  const std::unique_ptr<wxMenuBar> resourceBar(platform::LoadMenuBar(ResourceHandle(), 1));
  ASSERT_NE(resourceBar, nullptr);
  const wxString shotText = resourceBar->GetMenu(0)->FindChildItem(browsecmd::kShotInfo)->GetItemLabel();
  EXPECT_EQ(menu->FindChildItem(browsecmd::kShotInfo), nullptr) << "nothing is chosen yet";
  const struct Row {
    std::vector<std::string> chosen;
    bool shot, image, media;
  } rows[] = {
      {{"clip.mp4"}, false, false, true},
      {{"IMG_0001.JPG"}, true, true, false},
      {{"tone.wav"}, false, false, true},
      {{"Holiday"}, false, false, false},
      {{"IMG_0001.JPG", "alpha.png"}, false, false, false},
      {{"alpha.png"}, true, true, false},
  };
  for (const Row& r : rows) {
    Select(f, r.chosen);
    f->AdjustItemMenu(menu);
    const std::string what = r.chosen.front() + (r.chosen.size() > 1 ? " and more" : "");
    EXPECT_EQ(menu->FindChildItem(browsecmd::kShotInfo) != nullptr, r.shot) << what;
    EXPECT_EQ(menu->FindChildItem(itemcmd::kImageInfo) != nullptr, r.image) << what;
    EXPECT_EQ(menu->FindChildItem(itemcmd::kMediaInfo) != nullptr, r.media) << what;
    // Each lands just before Properties, once.
    size_t properties = 0;
    const wxMenuItemList& items = menu->GetMenuItems();
    for (size_t i = 0; i < items.GetCount(); ++i)
      if (items[i]->GetId() == static_cast<int>(itemcmd::kProperties)) properties = i;
    if (r.image || r.media) {
      const UINT before = r.image ? itemcmd::kImageInfo : itemcmd::kMediaInfo;
      EXPECT_EQ(items[properties - 1]->GetId(), static_cast<int>(before)) << what;
    }
  }
  EXPECT_EQ(menu->FindChildItem(browsecmd::kShotInfo)->GetItemLabel(), shotText);

  // The list's context menu, which has no Properties, gets them at its end.
  wxMenu context;
  context.Append(10106, "&Delete");
  Select(f, {"IMG_0001.JPG"});
  f->AdjustItemMenu(&context);
  ASSERT_EQ(context.GetMenuItemCount(), 3u);
  EXPECT_EQ(context.FindItemByPosition(1)->GetItemLabel(), shotText);
  CloseFrame(f);
}

// One picture goes to the clipboard by its path and is decoded when pasted.
TEST_F(ItemCommandsTest, CopyOnePictureToTheClipboard) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const struct Row {
    std::vector<std::string> chosen;
    bool enabled;
  } rows[] = {
      {{"alpha.png"}, true},
      {{"alpha.png", "Holiday"}, true},
      {{"alpha.png", "IMG_0001.JPG"}, false},
      {{"clip.mp4"}, false},
      {{}, false},
  };
  for (const Row& r : rows) {
    Select(f, r.chosen);
    EXPECT_EQ(Enabled(f, browsecmd::kCopyImage), r.enabled) << r.chosen.size() << " chosen";
  }
  // The state is kept until the selection changes.
  Select(f, {"alpha.png"});
  EXPECT_TRUE(Enabled(f, browsecmd::kCopyImage));
  f->GetFileView()->GetList()->DeselectAll();
  EXPECT_TRUE(Enabled(f, browsecmd::kCopyImage));
  f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  EXPECT_FALSE(Enabled(f, browsecmd::kCopyImage));

  Select(f, {"alpha.png"});
  f->RouteCommand(browsecmd::kCopyImage);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxCustomDataObject got(wxDataFormat("image/bmp"));
  const bool read = wxTheClipboard->GetData(got);
  wxTheClipboard->Close();
  ASSERT_TRUE(read);
  ASSERT_GT(got.GetSize(), 54u);
  const auto* bytes = static_cast<const unsigned char*>(got.GetData());
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  CloseFrame(f);
}

// Delete and rename from the menus: the list deletes and edits the name in
// place, the Delete key in the list deletes once, and in the folder tree
// the tree's own rules answer.
TEST_F(ItemCommandsTest, DeleteAndRenameTheChosenItems) {
  vmbuitest::MessageBoxRecorder boxes;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {});
  EXPECT_FALSE(Enabled(f, browsecmd::kDelete));
  EXPECT_FALSE(Enabled(f, browsecmd::kRename));
  Select(f, {"progressive.jpg"});
  EXPECT_TRUE(Enabled(f, browsecmd::kDelete));
  EXPECT_TRUE(Enabled(f, browsecmd::kRename));

  f->RouteCommand(browsecmd::kDelete);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !fs::exists(samples_ / "progressive.jpg"); }, "deleted"));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return IndexOf(f, "progressive.jpg") < 0; }, "gone from the list"));

  // The key reaches the list and the frame: one deletion, no complaint
  // about a file already gone.
  Select(f, {"alpha.png"});
  CBrowserList* list = f->GetFileView()->GetList();
  (list->GetThumbWindow() ? list->GetThumbWindow() : list)->SetFocus();
  vmbuitest::PumpPending();
  wxUIActionSimulator keys;
  keys.KeyDown(WXK_DELETE);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !fs::exists(samples_ / "alpha.png"); }, "deleted by the key"));
  vmbuitest::PumpPending();
  keys.KeyUp(WXK_DELETE);
  vmbuitest::PumpPending();
  EXPECT_EQ(boxes.Count(), 0u) << boxes.Boxes()[0].text;

  Select(f, {"tone.wav"});
  f->RouteCommand(browsecmd::kRename);
  vmbuitest::PumpPending();
  ASSERT_TRUE(list->IsLabelEditing());
  list->EndLabelEdit(false);
  EXPECT_TRUE(fs::exists(samples_ / "tone.wav"));

  // In the folder tree the tree's own rules answer.
  f->GetTabContainer()->GetTree()->SetFocus();
  vmbuitest::PumpPending();
  EXPECT_EQ(Enabled(f, browsecmd::kDelete), f->GetTabContainer()->CanDeleteSelected());
  EXPECT_EQ(Enabled(f, browsecmd::kRename), f->GetTabContainer()->CanRenameSelected());
  CloseFrame(f);
}

// Delete is offered only while something is chosen: not after a click on
// the empty space of the thumbnails or of the rows, not once the last chosen
// file was deleted, not in an empty folder.
TEST_F(ItemCommandsTest, DeleteIsGreyWithNothingChosen) {
  vmbuitest::MessageBoxRecorder boxes;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CBrowserList* list = f->GetFileView()->GetList();
  wxUIActionSimulator mouse;
  for (bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "thumbnails" : "rows");
    list->SetIconView(icons);
    vmbuitest::PumpPending();
    Select(f, {"alpha.png"});
    vmbuitest::PumpPending();
    ASSERT_TRUE(Enabled(f, browsecmd::kDelete));
    wxWindow* surface = icons ? list->GetThumbWindow() : wxWindow::FindWindowByName("wxListMainWindow", list);
    if (!surface) surface = list;
    // The empty space under the items, half way across and away from the
    // edges: near them lie the scroll bars, which the toolkit draws over
    // the content and which take the click once the items overflow the
    // window (text at 120 dpi makes the rows taller and the columns wider).
    const wxSize size = surface->GetClientSize();
    const int count = list->GetItemCount();
    int below = 0;
    if (icons) {
      below = list->Geometry().ContentHeight(count) - list->GetScrollTop();
    } else {
      wxRect last;
      ASSERT_TRUE(list->GetItemRect(count - 1, last));
      below = last.GetBottom() + 1;
    }
    ASSERT_LT(below + 20, size.y - 20) << "no empty space under the items";
    const wxPoint empty(size.x / 2, (below + size.y) / 2);
    if (icons) {
      EXPECT_EQ(list->Geometry().HitTest(empty.x, empty.y + list->GetScrollTop(), count), -1);
    } else {
      int flags = 0;
      EXPECT_EQ(list->HitTest(list->ScreenToClient(surface->ClientToScreen(empty)), flags), wxNOT_FOUND);
    }
    mouse.MouseMove(surface->ClientToScreen(empty));
    vmbuitest::PumpPending();
    mouse.MouseClick();
    // The click comes through the display server, the frame hears of the
    // change after the list.
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->SelectedNames().empty(); }, "the click choosing nothing"));
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !Enabled(f, browsecmd::kDelete); }, "Delete grey after the click"));
  }
  list->SetIconView(true);
  Select(f, {"alpha.png"});
  vmbuitest::PumpPending();
  ASSERT_TRUE(Enabled(f, browsecmd::kDelete));
  f->RouteCommand(browsecmd::kDelete);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return IndexOf(f, "alpha.png") < 0; }, "gone from the list"));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !Enabled(f, browsecmd::kDelete); }, "Delete grey once the file is gone"));

  const fs::path empty = vmbtest::MakeScratchDir("empty");
  ASSERT_TRUE(f->BrowseFolder(empty.string()));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !Enabled(f, browsecmd::kDelete); }, "Delete grey in an empty folder"));
  CloseFrame(f);
}

// Renaming a picture: the editor selects the name without its extension,
// so that typing a new name keeps the file a picture; a name that drops or
// changes the extension is asked about first; afterwards the renamed file
// stays chosen, wherever its new name sorts it.
TEST_F(ItemCommandsTest, RenameKeepsTheExtensionAndTheChoice) {
  const fs::path shot = samples_ / "Canon EOS 450D.jpg";
  fs::copy_file(fs::path(VMB_CAMERA_EXIF_DIR) / "CanonEOS450D.jpg", shot);
  fs::permissions(shot, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  vmbuitest::MessageBoxRecorder boxes;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CBrowserList* list = f->GetFileView()->GetList();
  auto editor = [&]() -> wxTextCtrl* {
    for (wxWindow* host : {static_cast<wxWindow*>(list), list->GetThumbWindow()})
      for (wxWindow* child : host ? host->GetChildren() : wxWindowList())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
    return nullptr;
  };

  Select(f, {"Canon EOS 450D.jpg"});
  f->RouteCommand(browsecmd::kRename);
  vmbuitest::PumpPending();
  ASSERT_TRUE(list->IsLabelEditing());
  wxTextCtrl* edit = editor();
  ASSERT_NE(edit, nullptr);
  long from = -1, to = -1;
  edit->GetSelection(&from, &to);
  EXPECT_EQ(edit->GetStringSelection().utf8_string(), "Canon EOS 450D");
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "rename_selects_the_name").empty());
  // Typing replaces the selection: the extension stays, no question.
  edit->Replace(from, to, "Renamed shot");
  list->EndLabelEdit(true);
  EXPECT_TRUE(fs::exists(samples_ / "Renamed shot.jpg"));
  EXPECT_EQ(boxes.Count(), 0u);
  // The renamed file stays chosen once the list follows the folder.
  vmbuitest::PumpUntil([&] { return IndexOf(f, "Renamed shot.jpg") >= 0 && IndexOf(f, "Canon EOS 450D.jpg") < 0; },
                       "the new name listed");
  vmbuitest::PumpPending();
  f->SendMessage(WM_VMB_FOLDERCHANGED, 1, 0);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->SelectedNames(), (std::vector<std::string>{"Renamed shot.jpg"}));
  EXPECT_EQ(list->GetFocusIndex(), IndexOf(f, "Renamed shot.jpg"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "rename_keeps_the_choice").empty());

  // Dropping the extension is asked about: No keeps the name, Yes renames.
  boxes.QueueAnswer(IDNO);
  EXPECT_FALSE(list->RenameItem(IndexOf(f, "Renamed shot.jpg"), "Renamed shot"));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("extension"), std::string::npos) << boxes.Texts()[0];
  EXPECT_TRUE(fs::exists(samples_ / "Renamed shot.jpg"));
  boxes.QueueAnswer(IDYES);
  EXPECT_TRUE(list->RenameItem(IndexOf(f, "Renamed shot.jpg"), "Renamed shot.png"));
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_TRUE(fs::exists(samples_ / "Renamed shot.png"));
  // Only the letter case of the extension: nothing to ask.
  EXPECT_TRUE(list->RenameItem(IndexOf(f, "Renamed shot.png"), "Renamed shot.PNG"));
  EXPECT_EQ(boxes.Count(), 2u);
  // In the details view too the renamed file stays chosen where it sorts.
  list->SetIconView(false);
  Select(f, {"Renamed shot.PNG"});
  f->RouteCommand(browsecmd::kRename);
  vmbuitest::PumpPending();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->GetStringSelection().utf8_string(), "Renamed shot");
  editor()->Replace(0, 12, "0 first");
  list->EndLabelEdit(true);
  vmbuitest::PumpUntil([&] { return IndexOf(f, "0 first.PNG") >= 0; }, "the new name listed");
  f->SendMessage(WM_VMB_FOLDERCHANGED, 1, 0);
  vmbuitest::PumpPending();
  EXPECT_EQ(f->SelectedNames(), (std::vector<std::string>{"0 first.PNG"}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "rename_keeps_the_choice_in_details").empty());
  list->SetIconView(true);
  // A folder's whole name is selected.
  Select(f, {"Holiday"});
  f->RouteCommand(browsecmd::kRename);
  vmbuitest::PumpPending();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->GetStringSelection().utf8_string(), "Holiday");
  list->EndLabelEdit(false);
  CloseFrame(f);
}

// A search result renamed in the list renames its real file, which the
// list's rename reaches through the file system manager.
TEST_F(ItemCommandsTest, RenameASearchResult) {
  const fs::path photos = vmbtest::MakeScratchDir("photos");
  for (const char* name : {"IMG_1.jpg", "other.jpg"})
    vmbtest::WritePicture(photos / name, vmbtest::MakeGradient(64, 48, 3, 1), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CTabContainer* tab = f->GetTabContainer();
  tab->BrowsePath(photos.string());
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return fs::path(f->GetCurrentFolder()) / "" == photos / ""; }, "photos"));
  tab->SelectTab(CTabContainer::kFind);
  vmbuitest::PumpPending();
  auto* pane = dynamic_cast<CFindDialog*>(tab->GetHostPage(CTabContainer::kFind));
  ASSERT_NE(pane, nullptr);
  pane->FileNameCombo()->SetValue("IMG_1");
  pane->StartSearch();
  auto* search = dynamic_cast<CVfsSearchSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_SEARCH));
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [&] {
        CFolderModel* model = f->GetFileView()->GetModel();
        return !search->IsSearching() && model && model->GetSourceType() == VFS_SOURCE_SEARCH && IndexOf(f, "IMG_1.jpg") >= 0;
      },
      "the result in the list"));
  CBrowserList* list = f->GetFileView()->GetList();
  ASSERT_TRUE(list->RenameItem(IndexOf(f, "IMG_1.jpg"), "beach.jpg"));
  EXPECT_TRUE(fs::exists(photos / "beach.jpg"));
  EXPECT_FALSE(fs::exists(photos / "IMG_1.jpg"));
  EXPECT_GE(IndexOf(f, "beach.jpg"), 0);
  CloseFrame(f);
}

// The shot information of the focused picture fills the bar and shows it.
TEST_F(ItemCommandsTest, ShotInformationOfTheFocusedPicture) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  Select(f, {"clip.mp4"});
  EXPECT_FALSE(Enabled(f, browsecmd::kShotInfo));
  Select(f, {"IMG_0001.JPG"});
  ASSERT_TRUE(Enabled(f, browsecmd::kShotInfo));
  f->RouteCommand(browsecmd::kShotInfo);
  vmbuitest::PumpPending();
  CvmbCameraPropertyDB* bar = f->GetCameraInfoBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(f->IsCameraInfoBarVisible());
  EXPECT_EQ(fs::path(bar->Path()), samples_ / "IMG_0001.JPG");
  EXPECT_EQ(Enabled(f, itemcmd::kShotInfoCopy), bar->HasExif());
  EXPECT_TRUE(bar->HasExif()) << "the sample camera picture carries EXIF data";
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(bar, "shot_information_bar").empty());

  // A real camera file without the camera's 35 mm figure: 100 mm on its
  // sensor is 162 mm in 35 mm terms, and the zoom scale holds it.
  const fs::path shot = samples_ / "CanonEOS450D.jpg";
  fs::copy_file(fs::path(VMB_CAMERA_EXIF_DIR) / "CanonEOS450D.jpg", shot);
  fs::permissions(shot, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return IndexOf(f, "CanonEOS450D.jpg") >= 0; }, "the camera file listed"));
  Select(f, {"CanonEOS450D.jpg"});
  bar->Fill(shot.string());
  vmbuitest::PumpPending();
  EXPECT_EQ(bar->FieldText(543), "162 mm");
  std::function<wxSlider*(wxWindow*)> findScale = [&](wxWindow* w) -> wxSlider* {
    if (auto* slider = dynamic_cast<wxSlider*>(w)) return slider;
    for (wxWindow* child : w->GetChildren())
      if (wxSlider* slider = findScale(child)) return slider;
    return nullptr;
  };
  wxSlider* scale = findScale(bar);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->GetValue(), 161);
  EXPECT_GE(scale->GetMax(), 161) << "the picture's focal length lies on the scale";
  EXPECT_FALSE(vmbuitest::SaveScreenshot(bar, "shot_information_bar_35mm").empty());
  CloseFrame(f);
}

// A network path is taken when the folder tree reaches its folder through
// the mount that serves it; one that no mount serves keeps the dialog open.
TEST_F(ItemCommandsTest, GoToANetworkFolder) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path holiday = samples_ / "Holiday";
  browsecmd::SetMountTableSource([&] {
    platform::MountEntry share;
    share.mountPoint = samples_.string();
    share.fsType = "cifs";
    share.source = "//server/photos";
    return std::vector<platform::MountEntry>{share};
  });
  EXPECT_EQ(browsecmd::NetworkFolderInTree("\\\\SERVER\\photos\\Holiday", f->Panes()), holiday.string() + "/");
  EXPECT_EQ(browsecmd::NetworkFolderInTree("//server/photos/Holiday", f->Panes()), holiday.string() + "/");
  EXPECT_EQ(browsecmd::NetworkFolderInTree("//server/photos/Nowhere", f->Panes()), "");
  EXPECT_EQ(browsecmd::NetworkFolderInTree("//other/photos/Holiday", f->Panes()), "");

  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript go;
  go.Set(CGoToFolderDlg::kPathEdit, "//server/photos/Nowhere")
      .Press(IDOK)  // refused: the dialog stays
      .Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Set(CGoToFolderDlg::kPathEdit, "  //server/photos/Holiday ")
      .Press(IDOK);
  go.Run([&] {
    f->RouteCommand(browsecmd::kGoToFolder);
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(go.Errors().empty()) << (go.Errors().empty() ? "" : go.Errors().front());
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(f->GetCurrentFolder(), holiday.string() + "/");
  CloseFrame(f);
}

// Image File Information on a photo and Media File Information on the
// sample clip open their dialogs on what the libraries read of the file.
TEST_F(ItemCommandsTest, FileInformationOfAPhotoAndOfAClip) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));

  // Each is chosen from the item menu as it is fitted to the chosen item.
  wxMenu* menu = f->GetMenuBar()->GetMenu(0);
  ASSERT_NE(menu, nullptr);
  Select(f, {"IMG_0001.JPG"});
  f->AdjustItemMenu(menu);
  ASSERT_NE(menu->FindChildItem(itemcmd::kImageInfo), nullptr);
  ASSERT_TRUE(Enabled(f, itemcmd::kImageInfo));
  EXPECT_FALSE(Enabled(f, itemcmd::kMediaInfo));
  std::string format, size;
  vmbuitest::DialogScript image;
  image.Read(1102, &format)
      .Read(1104, &size)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "item_image_file_information"); })
      .Press(wxID_OK);
  image.Run([&] {
    wxCommandEvent pick(wxEVT_MENU, static_cast<int>(itemcmd::kImageInfo));
    f->GetEventHandler()->ProcessEvent(pick);
    return INT_PTR(1);
  });
  EXPECT_TRUE(image.Errors().empty()) << (image.Errors().empty() ? "" : image.Errors().front());
  EXPECT_EQ(format.rfind("JPG", 0), 0u) << format;
  EXPECT_EQ(size, "1024 x 768 pixels");

  Select(f, {"clip.mp4"});
  f->AdjustItemMenu(menu);
  ASSERT_NE(menu->FindChildItem(itemcmd::kMediaInfo), nullptr);
  ASSERT_TRUE(Enabled(f, itemcmd::kMediaInfo));
  EXPECT_FALSE(Enabled(f, itemcmd::kImageInfo));
  std::string title, texts;
  vmbuitest::DialogScript media;
  media
      .Do([&](wxDialog* d) {
        title = d->GetTitle().utf8_string();
        for (wxWindow* w : d->GetChildren())
          if (auto* t = dynamic_cast<wxStaticText*>(w)) texts += t->GetLabel().utf8_string() + "\n";
        vmbuitest::SaveScreenshot(d, "item_media_file_information");
      })
      .Press(IDOK);
  media.Run([&] {
    wxCommandEvent pick(wxEVT_MENU, static_cast<int>(itemcmd::kMediaInfo));
    f->GetEventHandler()->ProcessEvent(pick);
    return INT_PTR(1);
  });
  EXPECT_TRUE(media.Errors().empty()) << (media.Errors().empty() ? "" : media.Errors().front());
  EXPECT_EQ(title, "Media File Information");
  EXPECT_NE(texts.find("clip.mp4"), std::string::npos) << texts;
  EXPECT_NE(texts.find("160 x 120 pixels"), std::string::npos) << texts;
  CloseFrame(f);
}
