// The file list on a generated folder under a display of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "appcore/FileKinds.h"
#include "browser/BrowserItem.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browserui/ColumnChooserDlg.h"
#include "browserui/FileClipboard.h"
#include "browserui/FileViewHost.h"
#include "browserui/IconCache.h"
#include "platform/Files.h"
#include "platform/ResourceLibrary.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

extern char** environ;

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;
using namespace std::chrono_literals;

namespace {

// Without a desktop session bus GIO's trash works only through its local
// file system layer (a desktop has the full one). Chosen before the toolkit
// starts, which is before main.
const bool g_localVfs = setenv("GIO_USE_VFS", "local", 1) == 0;

// A folder of pictures of a few sizes, a sub-folder and a text file.
fs::path MakeFolder(const std::string& hint, int pictures) {
  const fs::path dir = vmbtest::MakeScratchDir(hint);
  for (int i = 0; i < pictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img%04d.jpg", (i + 1) * 10);
    const bool tall = i % 3 == 1;
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(tall ? 90 : 160, tall ? 140 : 100, 3, i),
                          vmbtest::PictureFormat::Jpeg);
  }
  fs::create_directory(dir / "Holiday");
  std::ofstream(dir / "notes.txt") << "notes";
  return dir;
}

class FileListGuiTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    appcore::BuildImageExtensionList();
  }
  void TearDown() override {
    vmbuitest::PumpPending();
    ResourceUiTest::TearDown();
  }
  static fs::path TrashInfo(const std::string& name) {
    const char* data = getenv("XDG_DATA_HOME");
    const fs::path base = data && *data ? fs::path(data) : vmbtest::HomeDir() / ".local/share";
    return base / "Trash/info" / (name + ".trashinfo");
  }
  void Open(const fs::path& dir) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "File list", wxDefaultPosition, wxSize(760, 520));
    host_ = new CFileViewHost(
        frame_, wxID_ANY, [](wxWindow* p) { return new wxTextCtrl(p, CFileViewHost::kIdPathBar, "path"); },
        [](wxWindow* p) { return new wxPanel(p, CFileViewHost::kIdDescriptionBar, wxDefaultPosition, wxSize(-1, 24)); });
    frame_->Show();
    list_ = host_->GetList();
    list_->SetThumbSize({120, 110});
    ASSERT_TRUE(host_->ListFolder(dir.string()));
    folder_ = dir;
  }
  // Brings the frame to the front and waits until the window manager made
  // it the active window, which takes the keys and the focus.
  ::testing::AssertionResult MakeActive(const char* what = "the frame active") {
    return vmbuitest::BringToFront(frame_, what);
  }
  CFolderModel& Model() { return *host_->GetModel(); }
  int32_t Find(const std::string& name) { return Model().FindItem(name.c_str()); }
  int Thumbnails() {
    int n = 0;
    Model().WithItems([&] {
      for (int32_t i = 0; i < Model().GetSize(); ++i) n += Model().GetItemAt(i)->thumb.Held() ? 1 : 0;
    });
    return n;
  }
  void Key(int code, bool shift = false, bool ctrl = false) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.m_shiftDown = shift;
    e.m_controlDown = ctrl;
    e.SetEventObject(list_->GetThumbWindow());
    list_->GetThumbWindow()->GetEventHandler()->ProcessEvent(e);
  }
  void Char(wxChar ch) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_uniChar = ch;
    e.m_keyCode = ch;
    e.SetEventObject(list_->GetThumbWindow());
    list_->GetThumbWindow()->GetEventHandler()->ProcessEvent(e);
  }

  wxFrame* frame_ = nullptr;
  CFileViewHost* host_ = nullptr;
  CBrowserList* list_ = nullptr;
  fs::path folder_;
};

TEST_F(FileListGuiTest, ThumbnailsArriveAndKeysMoveOverTheGrid) {
  Open(MakeFolder("pics", 14));
  const int32_t count = Model().GetSize();
  ASSERT_EQ(count, 16);  // 14 pictures, a folder, a text file
  const bool all = PumpUntil([&] { return Thumbnails() == 14; }, "every picture's thumbnail");
  if (!all) {
    Model().WithItems([&] {
      for (int32_t i = 0; i < Model().GetSize(); ++i) {
        const BROWSERITEM* it = Model().GetItemAt(i);
        fprintf(stderr, "%s kind %d bytes %d blob %d\n", it->szName, it->nKind, it->thumb.ByteCount(), it->nBlobOffset);
      }
    });
  }
  ASSERT_TRUE(all);
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_thumbnails").empty());

  const int perRow = list_->Geometry().ItemsPerRow();
  ASSERT_GT(perRow, 2);
  list_->GetThumbWindow()->SetFocus();
  Key(WXK_HOME);
  EXPECT_EQ(list_->GetFocusIndex(), 0);
  Key(WXK_RIGHT);
  Key(WXK_DOWN);
  EXPECT_EQ(list_->GetFocusIndex(), 1 + perRow);
  Key(WXK_DOWN, true);  // Shift extends from the anchor
  EXPECT_EQ(list_->GetSelectedIndexes().size(), static_cast<size_t>(perRow + 1));
  Key(WXK_END);
  EXPECT_EQ(list_->GetFocusIndex(), count - 1);
  Key(WXK_RIGHT);  // past the end: nothing
  EXPECT_EQ(list_->GetFocusIndex(), count - 1);
  Key(WXK_HOME);
  Key(WXK_PAGEDOWN);
  EXPECT_GT(list_->GetFocusIndex(), 0);
  EXPECT_EQ(list_->GetFocusIndex() % perRow, 0);

  // Commands by number: select all, then invert.
  EXPECT_TRUE(list_->HandleCommand(10108));
  EXPECT_EQ(list_->GetSelectedIndexes().size(), static_cast<size_t>(count));
  EXPECT_TRUE(list_->HandleCommand(10109));
  EXPECT_TRUE(list_->GetSelectedIndexes().empty());
  EXPECT_FALSE(list_->HandleCommand(1));

  // The tip tells about the item; it goes when the list is rebuilt.
  list_->ShowThumbTip(Find("img0020.jpg"));
  EXPECT_EQ(list_->GetShownTip(), Find("img0020.jpg"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_tip").empty());
  list_->SyncWithModel(false, true);
  EXPECT_EQ(list_->GetShownTip(), -1);

  // Type-ahead: "n" finds notes.txt; "h" then finds the folder.
  Char('n');
  EXPECT_EQ(list_->NameAt(list_->GetFocusIndex()), "notes.txt");
  list_->ClearTypeAhead();
  Char('h');
  EXPECT_EQ(list_->NameAt(list_->GetFocusIndex()), "Holiday");
}

// The tip over a thumbnail is a popup above every window: it must not stay
// drawn over a menu or a window that opens, nor come up over one when the
// mouse rested on a thumbnail just before.
TEST_F(FileListGuiTest, TheThumbnailTipGoesWhenAMenuOrAWindowOpensOrTheMouseLeaves) {
  vmbuitest::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  Open(MakeFolder("tip", 6));
  // Larger than half the screen, which the pointer finds it by on Wayland.
  frame_->SetSize(1000, 700);
  auto* bar = new wxMenuBar;
  auto* file = new wxMenu;
  file->Append(wxID_ANY, "&Print Preview");
  bar->Append(file, "&File");
  frame_->SetMenuBar(bar);
  int menusOpened = 0;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    ++menusOpened;
  });
  ASSERT_TRUE(MakeActive());
  wxWindow* thumbs = list_->GetThumbWindow();
  const auto centreOf = [&](const std::string& name) {
    const browserui::Rect r = list_->Geometry().Cell(Find(name));
    return vmbuitest::ScreenPoint(thumbs, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
  };
  wxUIActionSimulator sim;
  const auto hover = [&](const std::string& name) {
    sim.MouseMove(centreOf(name));
    vmbuitest::PumpPending();
    sim.MouseMove(centreOf(name) + wxPoint(2, 2));
    vmbuitest::PumpPending();
  };
  const auto tipShown = [&] { return list_->GetShownTip() >= 0; };
  // Long enough for a tip that waits to come up.
  const auto noTipFor = [&](const std::string& what) {
    return !PumpUntil(tipShown, what, 1500ms);
  };

  // The menu bar's menu opened by its key under a shown tip.
  hover("img0010.jpg");
  ASSERT_TRUE(PumpUntil(tipShown, "the tip shown"));
  sim.Char('f', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([&] { return menusOpened > 0; }, "the File menu open"));
  EXPECT_TRUE(noTipFor("a tip over the File menu"));
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("file_list_tip_file_menu").empty());
  sim.Char(WXK_ESCAPE);
  vmbuitest::PumpPending();

  // The right-click menu straight after the mouse came to another item,
  // before its tip showed: no tip comes up over the menu later.
  hover("img0020.jpg");
  ASSERT_TRUE(PumpUntil(tipShown, "the tip shown again"));
  hover("img0030.jpg");
  bool tipOverMenu = true;
  bool menuSeen = false;
  thumbs->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    if (menuSeen) return;
    menuSeen = true;
    wxTheApp->CallAfter([&] {
      tipOverMenu = !noTipFor("a tip over the right-click menu");
      EXPECT_FALSE(vmbuitest::SaveWholeScreen("file_list_tip_context_menu").empty());
      wxUIActionSimulator keys;
      keys.Char(WXK_ESCAPE);
    });
  });
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return menuSeen; }, "the right-click menu open"));
  vmbuitest::PumpPending();
  EXPECT_FALSE(tipOverMenu);

  // Another window opens (a preview, a message) while the mouse rests on a
  // thumbnail: the tip goes and waits until the list's window is active.
  hover("img0040.jpg");
  ASSERT_TRUE(PumpUntil(tipShown, "the tip shown a third time"));
  auto* other = new wxFrame(frame_, wxID_ANY, "Print Preview", wxPoint(0, 0), wxSize(300, 200));
  other->Show();
  ASSERT_TRUE(vmbuitest::BringToFront(other, "the other window active"));
  hover("img0050.jpg");
  EXPECT_TRUE(noTipFor("a tip while another window is active"));
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("file_list_tip_other_window").empty());
  other->Destroy();
  vmbuitest::PumpPending();

  // The mouse leaves the list: the tip goes.
  ASSERT_TRUE(MakeActive("the frame active again"));
  hover("img0060.jpg");
  ASSERT_TRUE(PumpUntil(tipShown, "the tip shown a fourth time"));
  sim.MouseMove(vmbuitest::ScreenPoint(frame_, wxPoint(-40, -40)));
  EXPECT_TRUE(PumpUntil([&] { return !tipShown(); }, "the tip gone with the mouse"));
}

// A drag with the mouse: a thumbnail pressed, carried onto the folder
// beside it, which lights up, and let go there moves into the folder. The
// drag has a loop of its own until the drop; the pointer is moved on from
// a timer as the drag gets on. (On Wayland the compositor carries the drag.)
TEST_F(FileListGuiTest, AThumbnailDraggedOntoAFolderMovesIntoIt) {
  const fs::path dir = MakeFolder("drag", 2);
  Open(dir);
  frame_->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  ASSERT_TRUE(MakeActive());
  wxWindow* thumbs = list_->GetThumbWindow();
  const auto centreOf = [&](const std::string& name) {
    const browserui::Rect r = list_->Geometry().Cell(Find(name));
    return vmbuitest::ScreenPoint(thumbs, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
  };
  const wxPoint from = centreOf("img0010.jpg"), to = centreOf("Holiday");
  const int32_t holiday = Find("Holiday");
  wxUIActionSimulator sim;
  sim.MouseMove(from);
  vmbuitest::PumpPending();
  sim.MouseDown();
  vmbuitest::PumpPending();
  enum class Step { Begun, Over, Lit, Dropped } step = Step::Begun;
  bool wasLit = false;
  int nudge = 0;
  wxTimer mover;
  mover.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (step == Step::Begun && list_->IsDraggingFromList()) {
      sim.MouseMove((from + to) / 2);
      step = Step::Over;
    } else if (step == Step::Over) {
      sim.MouseMove(to);
      step = Step::Lit;
    } else if (step == Step::Lit && list_->IsDropHilited(holiday)) {
      wasLit = true;
      // The folder took the drag; under Wayland the compositor drops only
      // where it has heard so, and a loaded machine may tell it after the
      // release.
      vmbuitest::SyncWithDisplayServer();
      sim.MouseUp();
      step = Step::Dropped;
    } else if (step == Step::Lit) {
      sim.MouseMove(to + wxPoint(nudge = 1 - nudge, 0));  // the pointer rests on the folder
    }
  });
  mover.Start(20);
  sim.MouseMove(from + wxPoint(12, 0));  // past the distance that starts a drag
  const char* const steps[] = {"the drag never began", "the drag began", "over the folder, never lit", "dropped"};
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / "Holiday/img0010.jpg"); }, "the picture moved into the folder"))
      << steps[static_cast<int>(step)];
  mover.Stop();
  if (step != Step::Dropped) sim.MouseUp();
  EXPECT_TRUE(wasLit);
  EXPECT_FALSE(fs::exists(dir / "img0010.jpg"));
  EXPECT_TRUE(PumpUntil([&] { return !list_->IsDraggingFromList(); }, "the drag over"));
}

TEST_F(FileListGuiTest, RenameInPlaceAndItsRefusals) {
  Open(MakeFolder("rename", 3));
  vmbuitest::MessageBoxRecorder boxes;
  const int32_t i = Find("img0010.jpg");
  ASSERT_GE(i, 0);
  // The name box takes the keys once the window manager made the new frame
  // the active window, which a busy display does when it gets to it.
  ASSERT_TRUE(MakeActive());
  list_->SelectOnly(i);
  list_->RenameFocused();
  ASSERT_TRUE(list_->IsLabelEditing());
  wxTextCtrl* editor = nullptr;
  const auto nameBoxFocused = [&] {
    editor = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    return editor != nullptr;
  };
  ASSERT_TRUE(PumpUntil(nameBoxFocused, "the name box focused"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_rename").empty());
  EXPECT_EQ(editor->GetValue(), "img0010.jpg");
  editor->SetValue("  beach.jpg ");
  list_->EndLabelEdit(true);
  EXPECT_TRUE(fs::exists(folder_ / "beach.jpg"));
  EXPECT_EQ(list_->NameAt(i), "beach.jpg");

  // A name wider than its thumbnail shows whole in the box.
  const std::string wide = "a-rather-long-name-for-a-thumbnail.jpg";
  ASSERT_TRUE(list_->RenameItem(i, wide));
  list_->SelectOnly(i);
  list_->RenameFocused();
  ASSERT_TRUE(list_->IsLabelEditing());
  ASSERT_TRUE(PumpUntil(nameBoxFocused, "the name box focused again"));
  EXPECT_GE(editor->GetSize().x, editor->GetTextExtent(wxString(wide)).x + 16);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_rename_long_name").empty());
  list_->EndLabelEdit(false);
  ASSERT_TRUE(list_->RenameItem(i, "beach.jpg"));

  // Separators and ".." are refused with the message; nothing changes.
  for (const char* bad : {"a/b.jpg", "a\\b.jpg", ".."}) {
    EXPECT_FALSE(list_->RenameItem(i, bad)) << bad;
  }
  EXPECT_EQ(boxes.Count(), 3u);
  // A taken name is refused: the other file is never replaced.
  EXPECT_FALSE(list_->RenameItem(i, "img0020.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "beach.jpg"));
  EXPECT_EQ(fs::file_size(folder_ / "img0020.jpg") > 0, true);
  EXPECT_EQ(list_->NameAt(i), "beach.jpg");
}

TEST_F(FileListGuiTest, DeleteToTrashRestoreAndShiftDelete) {
  Open(MakeFolder("delete", 4));
  vmbuitest::MessageBoxRecorder boxes;
  list_->SelectOnly(Find("img0010.jpg"));
  list_->DeleteSelected(false);
  EXPECT_FALSE(fs::exists(folder_ / "img0010.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return Find("img0010.jpg") < 0; }, "the list to drop the deleted file"));
  // It waits in the trash and comes back from there.
  const fs::path info = TrashInfo("img0010.jpg");
  ASSERT_TRUE(fs::exists(info)) << info;
  ASSERT_TRUE(platform::RestoreFromTrash(info.c_str()));
  EXPECT_TRUE(fs::exists(folder_ / "img0010.jpg"));

  // Shift+Delete asks, then deletes for good.
  host_->RefreshFolder();
  list_->SelectOnly(Find("img0020.jpg"));
  boxes.QueueAnswer(IDNO);
  list_->DeleteSelected(true);
  EXPECT_TRUE(fs::exists(folder_ / "img0020.jpg"));
  boxes.QueueAnswer(IDYES);
  list_->DeleteSelected(true);
  EXPECT_FALSE(fs::exists(folder_ / "img0020.jpg"));
  EXPECT_FALSE(fs::exists(TrashInfo("img0020.jpg")));
}

// Runs the peer program; `wait` false leaves it running (its pid in *pid).
std::string RunPeer(const std::vector<std::string>& args, bool wait, pid_t* pid = nullptr) {
  const fs::path out = vmbtest::MakeScratchDir("peer") / "out.txt";
  std::vector<std::string> storage = {VMB_CLIPBOARD_PEER};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int rc = posix_spawn(&child, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return "spawn failed";
  auto read = [&] {
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  if (!wait) {
    *pid = child;
    PumpUntil([&] { return read().find("ready") != std::string::npos; }, "the peer to offer its files");
    return read();
  }
  // Serve our own clipboard while the peer reads it.
  int status = 0;
  PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, "the peer to finish");
  return read();
}

TEST_F(FileListGuiTest, CopyHerePasteThereAndTheDesktopClipboard) {
  Open(MakeFolder("copy", 3));
  const fs::path other = MakeFolder("other", 0);
  list_->SelectRange(Find("img0010.jpg"), Find("img0020.jpg"), Find("img0020.jpg"));
  list_->CopySelected();
  // Another file manager reads what we copied.
  const std::string seen = RunPeer({"read"}, true);
  EXPECT_EQ(seen.substr(0, 5), "copy\n") << seen;
  EXPECT_NE(seen.find("img0010.jpg"), std::string::npos) << seen;

  host_->ListFolder(other.string());
  list_->PasteFiles();
  EXPECT_TRUE(fs::exists(other / "img0010.jpg"));
  EXPECT_TRUE(fs::exists(other / "img0020.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "img0010.jpg"));
  // Pasting again beside them makes copies under new names.
  list_->PasteFiles();
  EXPECT_TRUE(fs::exists(other / "img0010 (2).jpg"));

  // And we paste what another file manager cut: the files move.
  pid_t peer = 0;
  RunPeer({"write", "cut", (folder_ / "img0030.jpg").string()}, false, &peer);
  std::vector<std::string> files;
  bool cut = false;
  ASSERT_TRUE(PumpUntil([&] { return GetClipboardFileList(&files, &cut); }, "the peer's files"));
  EXPECT_TRUE(cut);
  list_->PasteFiles();
  kill(peer, SIGTERM);
  waitpid(peer, nullptr, 0);
  EXPECT_TRUE(fs::exists(other / "img0030.jpg"));
  EXPECT_FALSE(fs::exists(folder_ / "img0030.jpg"));
}

TEST_F(FileListGuiTest, ReportViewSortsByAColumn) {
  Open(MakeFolder("report", 5));
  std::ofstream(folder_ / "big.dat") << std::string(50000, 'x');
  std::ofstream(folder_ / "caf\xe9.txt") << "x";  // a name that is not UTF-8
  host_->RefreshFolder();
  list_->SetIconView(false);
  vmbuitest::PumpPending();
  // Size is the second column at first; a click sorts by it, a second click turns the direction.
  list_->SortByDisplayColumn(1);
  EXPECT_EQ(Model().GetSortType(), SORT_SIZE);
  const BOOL ascending = Model().GetAscending();
  const std::string last = list_->NameAt(Model().GetSize() - 1);
  const std::string first = list_->NameAt(0);
  EXPECT_TRUE(ascending ? last == "big.dat" : first == "big.dat");
  list_->SortByDisplayColumn(1);
  EXPECT_NE(Model().GetAscending(), ascending);
  EXPECT_EQ(list_->GetItemText(0, 0).utf8_string(), list_->CellText(0, 0));
  EXPECT_EQ(list_->CellText(Find("big.dat"), 2), "DAT");
  EXPECT_EQ(list_->CellText(Find("Holiday"), 1), "");
  EXPECT_EQ(list_->CellText(Find("caf\xe9.txt"), 0), "caf\xc3\xa9.txt");  // shown as Windows-1252, not blank
  // EXIF columns: one read per file for all its cells, nothing without the EXIF flag.
  int reads = 0;
  list_->SetExifReader([&](const std::string&, std::vector<std::string>* texts) {
    ++reads;
    (*texts)[13] = "Maker";
    (*texts)[14] = "Model";
    return true;
  });
  const int32_t pic = Find("img0010.jpg");
  Model().GetItemAt(pic)->dwFlags |= BI_FLAG_TAKEN_VALID;
  EXPECT_EQ(list_->CellText(pic, 13), "Maker");
  EXPECT_EQ(list_->CellText(pic, 14), "Model");
  EXPECT_EQ(list_->CellText(pic, 6), "");
  EXPECT_EQ(reads, 1);
  Model().GetItemAt(pic)->dwFlags &= ~BI_FLAG_TAKEN_VALID;
  EXPECT_EQ(list_->CellText(pic, 13), "");
  // The header menu's commands sort by the column last right-clicked (none: the name).
  list_->OnSortHeader(false);
  EXPECT_EQ(Model().GetSortType(), SORT_NAME);
  EXPECT_FALSE(Model().GetAscending());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_report").empty());
  list_->SetIconView(true);
}

// The report view draws lines between its rows when asked, and none when not.
TEST_F(FileListGuiTest, ReportViewDrawsGridLinesWhenAsked) {
  Open(MakeFolder("gridlines", 6));
  list_->SetIconView(false);
  vmbuitest::PumpPending();
  // The rows are drawn in the list's tallest shown child (the header is another).
  wxWindow* rows = nullptr;
  for (wxWindow* child : list_->GetChildren())
    if (child->IsShown() && child != list_->GetThumbWindow() && !child->IsTopLevel() &&
        (!rows || child->GetSize().y > rows->GetSize().y))
      rows = child;
  ASSERT_NE(rows, nullptr);
  // Beyond the last column only the lines are drawn: count what is not background along it.
  auto linePixels = [&] {
    rows->Refresh();
    rows->Update();
    vmbuitest::PumpPending();
    // One copy of the column of pixels, read without asking the display for each.
    wxClientDC dc(rows);
    const wxSize size = rows->GetClientSize();
    wxBitmap strip(1, size.y);
    wxMemoryDC copy(strip);
    copy.Blit(0, 0, 1, size.y, &dc, size.x - 3, 0);
    copy.SelectObject(wxNullBitmap);
    const wxImage column = strip.ConvertToImage();
    const int last = size.y - 2;
    int marked = 0;
    for (int y = 0; y < size.y; ++y)
      if (column.GetRed(0, y) != column.GetRed(0, last) || column.GetGreen(0, y) != column.GetGreen(0, last) ||
          column.GetBlue(0, y) != column.GetBlue(0, last))
        ++marked;
    return marked;
  };
  list_->SetGridLines(false);
  EXPECT_FALSE(list_->HasGridLines());
  EXPECT_EQ(linePixels(), 0);
  list_->SetGridLines(true);
  EXPECT_TRUE(list_->HasGridLines());
  EXPECT_GE(linePixels(), Model().GetSize());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "file_list_report_grid").empty());
  list_->SetGridLines(false);
  EXPECT_EQ(linePixels(), 0);
  list_->SetIconView(true);
}

// Sorting from the report view's header keeps the same items chosen and
// focused, whatever places the new order gives them; of two names that are
// not UTF-8 and differ in one byte, the chosen one stays chosen.
TEST_F(FileListGuiTest, HeaderSortKeepsTheChosenItems) {
  Open(MakeFolder("headersort", 5));
  std::ofstream(folder_ / "big.dat") << std::string(50000, 'x');
  std::ofstream(folder_ / "caf\xe8.txt") << "x";
  std::ofstream(folder_ / "caf\xe9.txt") << "x";
  host_->RefreshFolder();
  list_->SetIconView(false);
  vmbuitest::PumpPending();
  const std::vector<std::string> chosen = {"big.dat", "caf\xe9.txt", "img0020.jpg"};
  list_->RestoreSelection(chosen, "img0020.jpg");
  auto selected = [&] {
    std::vector<std::string> names;
    for (int32_t i : list_->GetSelectedIndexes()) names.push_back(list_->NameAt(i));
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(selected(), chosen);
  const int32_t focusBefore = list_->GetFocusIndex();
  bool moved = false;
  const std::function<void()> sorts[] = {
      [&] { list_->SortByDisplayColumn(1); },  // by size
      [&] { list_->SortByDisplayColumn(1); },  // the other way round
      [&] { list_->OnSortHeader(true); },      // by name again
      [&] { list_->OnSortHeader(false); },
  };
  for (size_t step = 0; step < std::size(sorts); ++step) {
    sorts[step]();
    EXPECT_EQ(selected(), chosen) << "step " << step;
    ASSERT_GE(list_->GetFocusIndex(), 0) << "step " << step;
    EXPECT_EQ(list_->NameAt(list_->GetFocusIndex()), "img0020.jpg") << "step " << step;
    EXPECT_TRUE(list_->IsItemSelected(list_->GetFocusIndex()));
    // The control's own states follow.
    EXPECT_EQ(list_->GetItemState(list_->GetFocusIndex(), wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    moved = moved || list_->GetFocusIndex() != focusBefore;
  }
  EXPECT_TRUE(moved) << "the sorts never moved the focused item";
  list_->SetIconView(true);
}

TEST_F(FileListGuiTest, CustomOrderInTheModelAndByNames) {
  Open(MakeFolder("order", 6));  // img0010 .. img0060, then notes.txt; the folder first
  const int32_t a = Find("img0050.jpg");
  // In the model only: img0050 goes between img0010 and img0020.
  ASSERT_TRUE(list_->DropReorder({a}, Find("img0010.jpg"), Find("img0020.jpg")));
  EXPECT_EQ(Find("img0050.jpg"), Find("img0010.jpg") + 1);
  EXPECT_TRUE(fs::exists(folder_ / "img0050.jpg"));

  // By renaming, sorted by name: img0060 goes between img0020 and img0030.
  host_->ListFolder(folder_.string());
  Model().Sort(SORT_NAME);
  Model().SetOrderChanged(FALSE);
  list_->SyncWithModel(false, true);
  list_->SetRenameToOrder(true);
  ASSERT_TRUE(list_->DropReorder({Find("img0060.jpg")}, Find("img0020.jpg"), Find("img0030.jpg")));
  EXPECT_FALSE(fs::exists(folder_ / "img0060.jpg"));
  EXPECT_TRUE(fs::exists(folder_ / "img0025.jpg"));
  EXPECT_EQ(Find("img0025.jpg"), Find("img0020.jpg") + 1);
}

TEST_F(FileListGuiTest, FilesDroppedFromElsewhereGoIntoTheFolderOrTheFolderUnderThem) {
  Open(MakeFolder("dropin", 2));
  const fs::path outside = MakeFolder("outside", 2);
  auto* target = dynamic_cast<wxFileDropTarget*>(list_->GetThumbWindow()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  const wxSize client = list_->GetThumbWindow()->GetClientSize();
  // On empty space: into the shown folder, beside a file of the same name.
  EXPECT_EQ(target->OnEnter(client.x - 4, client.y - 4, wxDragCopy), wxDragCopy);
  wxArrayString notes;
  notes.Add(wxString::FromUTF8((outside / "notes.txt").string()));
  EXPECT_TRUE(target->OnDropFiles(client.x - 4, client.y - 4, notes));
  EXPECT_TRUE(fs::exists(folder_ / "notes (2).txt"));
  EXPECT_EQ(vmbtest::ReadFile(folder_ / "notes.txt"), "notes");
  // On a folder: into that folder, and the folder is highlighted meanwhile.
  const browserui::Rect cell = list_->Geometry().Cell(Find("Holiday"));
  const int x = cell.x + cell.width / 2, y = cell.y + cell.height / 2 - list_->GetScrollTop();
  EXPECT_EQ(target->OnDragOver(x, y, wxDragCopy), wxDragCopy);
  EXPECT_TRUE(list_->IsDropHilited(Find("Holiday")));
  wxArrayString picture;
  picture.Add(wxString::FromUTF8((outside / "img0010.jpg").string()));
  EXPECT_TRUE(target->OnDropFiles(x, y, picture));
  EXPECT_TRUE(fs::exists(folder_ / "Holiday" / "img0010.jpg"));
  EXPECT_FALSE(list_->IsDropHilited(Find("Holiday")));
  ASSERT_TRUE(PumpUntil([&] { return Find("notes (2).txt") >= 0; }, "the list to show the dropped file"));
}

TEST_F(FileListGuiTest, ColumnChooserMovesLinesAndRefusesNoColumns) {
  vmbuitest::MessageBoxRecorder boxes;
  auto* dlg = new CColumnChooserDlg(nullptr);
  dlg->SetColumns({"Name", "Size", "Type", "Modified"}, {0 | browserui::kColumnShown, 1 | browserui::kColumnShown, 2, 3});
  dlg->Show();
  auto* list = vmbuitest::FindControl<wxCheckListBox>(dlg, CColumnChooserDlg::kIdList);
  auto* up = vmbuitest::FindControl<wxButton>(dlg, CColumnChooserDlg::kIdUp);
  auto* down = vmbuitest::FindControl<wxButton>(dlg, CColumnChooserDlg::kIdDown);
  ASSERT_TRUE(list && up && down);
  EXPECT_FALSE(up->IsEnabled());
  EXPECT_FALSE(down->IsEnabled());
  auto select = [&](int line) {
    list->SetSelection(line);
    wxCommandEvent e(wxEVT_LISTBOX, CColumnChooserDlg::kIdList);
    e.SetInt(line);
    e.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(e);
  };
  auto click = [&](wxButton* b) {
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
  };
  select(1);
  EXPECT_FALSE(up->IsEnabled());  // nothing moves above the first line
  EXPECT_TRUE(down->IsEnabled());
  click(down);
  EXPECT_EQ(list->GetString(2), "Size");
  EXPECT_TRUE(list->IsChecked(2));
  EXPECT_EQ(dlg->GetOrder()[2] & browserui::kColumnIdMask, 1u);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "file_list_column_chooser").empty());
  for (unsigned i = 0; i < list->GetCount(); ++i) list->Check(i, false);
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dlg->GetEventHandler()->ProcessEvent(ok);
  EXPECT_EQ(boxes.Count(), 1u);  // at least one column must stay
  EXPECT_TRUE(dlg->IsShown());
  dlg->Destroy();
}

TEST_F(FileListGuiTest, IconCacheKeysByExtension) {
  CIconCache cache;
  int asked = 0;
  cache.SetFetcher([&](const std::string& key, wxBitmap* s, wxBitmap* l) {
    ++asked;
    if (key == "none") return false;
    *s = wxBitmap(16, 16);
    *l = wxBitmap(32, 32);
    return true;
  });
  cache.AppendFixed(wxBitmap(16, 16), wxBitmap(32, 32));
  EXPECT_EQ(cache.GetIconIndex("/a/photo.JPG"), 0);
  EXPECT_EQ(cache.GetIconIndex("/b/other.jpg"), 0);  // one entry for both cases
  EXPECT_EQ(cache.KeyAt(0), "JPG");
  EXPECT_EQ(cache.GetIconIndex("/a/README"), 1);
  EXPECT_EQ(cache.GetIconIndex("/a/LICENSE"), 1);  // no extension: the empty key
  EXPECT_EQ(cache.GetIcon(""), nullptr);
  EXPECT_EQ(cache.GetIconIndex("x.none"), 2);  // no icon: the count, naming no image
  EXPECT_EQ(cache.GetIconIndex("y.none"), 2);
  EXPECT_EQ(asked, 4);  // asked again each time
  EXPECT_EQ(cache.SmallList().GetImageCount(), 3);
  // The desktop's own icons come through the content types.
  wxBitmap s, l;
  EXPECT_TRUE(FetchThemeIcon("/", &s, &l) || FetchThemeIcon("txt", &s, &l));
  // A slideshow package has its own picture, not the blank page of a file
  // the desktop does not know.
  wxBitmap showSmall, showLarge, blankSmall, blankLarge;
  ASSERT_TRUE(FetchThemeIcon(CIconCache::kSlideshowKey, &showSmall, &showLarge));
  ASSERT_TRUE(FetchThemeIcon("kes", &blankSmall, &blankLarge));
  const wxImage show = showLarge.ConvertToImage(), blank = blankLarge.ConvertToImage();
  ASSERT_EQ(show.GetSize(), blank.GetSize());
  EXPECT_NE(std::memcmp(show.GetData(), blank.GetData(), size_t(show.GetWidth()) * show.GetHeight() * 3), 0);
}

}  // namespace

TEST_F(FileListGuiTest, ANewThumbnailSizeKeepsTheChosenItemsAndTheFocusInSight) {
  Open(MakeFolder("sizes", 40));
  list_->RestoreSelection({"img0350.jpg", "img0390.jpg"}, "img0390.jpg");
  vmbuitest::PumpPending();
  const int32_t focus = list_->GetFocusIndex();
  ASSERT_EQ(list_->NameAt(focus), "img0390.jpg");
  for (const auto& [cx, cy] : {std::pair{256, 256}, std::pair{80, 64}, std::pair{200, 150}}) {
    list_->SetThumbSize({cx, cy});
    vmbuitest::PumpPending();
    EXPECT_EQ(list_->GetFocusIndex(), focus);
    EXPECT_EQ(list_->GetSelectedIndexes(), (std::vector<int32_t>{Find("img0350.jpg"), focus}));
    // The focused cell lies inside the window.
    const browserui::Rect cell = list_->Geometry().Cell(focus);
    const int top = list_->GetScrollTop();
    const int height = list_->GetThumbWindow()->GetClientSize().y;
    EXPECT_GE(cell.y, top) << cx;
    EXPECT_LE(cell.Bottom(), top + height) << cx;
  }
}

TEST_F(FileListGuiTest, TheInformationLineShowsTheFlagMarksAndRowsKeepTheirWidths) {
  Open(MakeFolder("marks", 6));
  list_->SetShowInfo(true, false);
  list_->SetFrameStyle(1);
  list_->SetVoiceNoteFinder([](const std::string& picture) { return picture.ends_with("img0030.jpg"); });
  ASSERT_TRUE(PumpUntil([&] { return Thumbnails() == 6; }, "the thumbnails"));
  Model().WithItems([&] {
    Model().GetItemAt(Find("img0010.jpg"))->dwFlags |= 0x1 | BI_FLAG_MULTI_FRAME | BI_FLAG_EXIF;
    Model().GetItemAt(Find("img0020.jpg"))->dwFlags |= BI_FLAG_SHORTCUT | 0x2;
    Model().GetItemAt(Find("img0040.jpg"))->dwFlags |= BI_FLAG_VOICE_NOTE;
  });
  list_->GetThumbWindow()->Refresh();
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(list_->GetThumbWindow(), "file_list_flag_marks").empty());

  // A column width the user set stays through the thumbnails and back.
  list_->SetIconView(false);
  vmbuitest::PumpPending();
  list_->SetColumnWidth(0, 222);
  list_->SetIconView(true);
  vmbuitest::PumpPending();
  list_->SetIconView(false);
  vmbuitest::PumpPending();
  EXPECT_EQ(list_->GetColumnWidth(0), 222);
}

namespace {

// How many pixels of two pictures of the same size differ.
int DifferentPixels(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return -1;
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  int differ = 0;
  for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3) differ += std::memcmp(p, q, 3) != 0;
  return differ;
}

}  // namespace

// Scrolling moves what stays in view and paints only the band it uncovers;
// after each step, and after items changed between steps, the window shows
// exactly what painting the whole view afresh at that place shows.
TEST_F(FileListGuiTest, AScrolledViewShowsWhatAFreshPaintShows) {
  Open(MakeFolder("scroll", 30));
  ASSERT_TRUE(PumpUntil([&] { return Thumbnails() == 30; }, "every picture's thumbnail"));
  list_->SetShowInfo(true, false);
  wxWindow* view = list_->GetThumbWindow();
  const wxSize client = view->GetClientSize();
  ASSERT_GT(list_->Geometry().ContentHeight(Model().GetSize()), client.y + 200);
  auto fresh = [&] {
    wxBitmap bmp(client.x, client.y, 24);
    {
      wxMemoryDC dc(bmp);
      list_->PaintThumbnails(dc, wxRect(client));
    }
    return bmp.ConvertToImage();
  };
  auto shown = [&] { return vmbuitest::ScreenArea(wxRect(view->ClientToScreen(wxPoint(0, 0)), client)); };
  const int row = list_->Geometry().Spacing().height;
  struct Step {
    int by;
    const char* what;
  };
  for (const Step& step : {Step{row, "one row down"}, Step{37, "part of a row down"}, Step{1, "one pixel down"},
                           Step{-50, "up"}, Step{-1, "one pixel up"}, Step{client.y - 3, "nearly a page down"},
                           Step{1 << 20, "to the end"}, Step{-row / 2, "half a row up"}}) {
    list_->ScrollTo(list_->GetScrollTop() + step.by);
    if (step.by == -50) list_->SelectOnly(list_->Geometry().HitTest(10, list_->GetScrollTop() + 10, Model().GetSize()));
    if (step.by == -1) list_->MarkCutItems(true);
    int differ = -1;
    EXPECT_TRUE(PumpUntil(
        [&] {
          view->Update();
          differ = DifferentPixels(shown(), fresh());
          return differ == 0;
        },
        step.what))
        << differ << " pixels differ at " << list_->GetScrollTop();
  }
}
